/*
 * Exposes RequestHelper's raw postUrl and uploadFilesUrl forms to transport tests as static
 * forwards, passing each callback and file list on by move.
 */
#pragma once

#include <string_view>
#include <vector>

#include "net/RequestHelper.h"

// The request layer's raw forms below its typed requests (a form as JSON, to a script or as an
// operation), which no screen can send: the tests of the transport itself send them.
struct RequestLayerTesting {
    using Success = RequestHelper::Success;
    using Failure = RequestHelper::Failure;
    using Files = std::vector<RequestHelper::UploadFile>;

    static void postUrl(std::string_view endpoint, core::Json& fields, Success success,
                        Failure failure, bool showHUD) {
        layer().postUrl(endpoint, fields, std::move(success), std::move(failure), showHUD);
    }
    // The layer takes the form by non-const reference, which a temporary cannot bind to. This
    // overload accepts one, and inside it `fields` is a named lvalue that binds, so a test can
    // write the JSON inline.
    static void postUrl(std::string_view endpoint, core::Json&& fields, Success success,
                        Failure failure, bool showHUD) {
        layer().postUrl(endpoint, fields, std::move(success), std::move(failure), showHUD);
    }
    // These are the same as the endpoint forms, with a protocol operation in place of the endpoint
    // string.
    static void postUrl(const protocol::Operation& operation, core::Json& fields, Success success,
                        Failure failure, bool showHUD) {
        layer().postUrl(operation, fields, std::move(success), std::move(failure), showHUD);
    }
    // The files and callbacks are taken by value and moved on, so a caller may pass temporaries or
    // move in its own.
    static void uploadFilesUrl(std::string_view endpoint, std::string_view fileName,
                               core::Json& fields, Files files, Success success, Failure failure,
                               bool showHUD) {
        layer().uploadFilesUrl(endpoint, fileName, fields, std::move(files), std::move(success),
                               std::move(failure), showHUD);
    }
    static void uploadFilesUrl(std::string_view endpoint, std::string_view fileName,
                               core::Json&& fields, Files files, Success success, Failure failure,
                               bool showHUD) {
        layer().uploadFilesUrl(endpoint, fileName, fields, std::move(files), std::move(success),
                               std::move(failure), showHUD);
    }
    static void uploadFilesUrl(const protocol::Operation& operation, std::string_view fileName,
                               core::Json& fields, Files files, Success success, Failure failure,
                               bool showHUD) {
        layer().uploadFilesUrl(operation, fileName, fields, std::move(files), std::move(success),
                               std::move(failure), showHUD);
    }
    static void uploadFilesUrl(const protocol::Operation& operation, std::string_view fileName,
                               core::Json&& fields, Files files, Success success, Failure failure,
                               bool showHUD) {
        layer().uploadFilesUrl(operation, fileName, fields, std::move(files), std::move(success),
                               std::move(failure), showHUD);
    }

  private:
    // Every forward goes through this one accessor, so each reaches whatever
    // RequestHelper::shareInstance() returns at the time of the call.
    static RequestHelper& layer() { return RequestHelper::shareInstance(); }
};
