// Compiled with the include view of tornivo_app_base alone by the test layering/upward-include:
// base's own headers are found there, a screen area's are not.
#include "base/CommentType.h"
#include "center/SearchViewController.h"
