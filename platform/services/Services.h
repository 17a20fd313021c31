#pragma once

namespace svc {

// Every stand-in back to its state in a fresh process: no configuration, no records, nothing
// lifted or loading. Files they keep in the home stay (a relaunch finds them). The output sink
// is left as it is.
void resetServices();

}  // namespace svc
