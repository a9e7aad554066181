/*
 * Runs one HTTP transfer to its end on the calling thread and turns its result into an optional
 * body plus a response and an error.
 */
#include "platform/net/UrlLoader.h"

#include "platform/net/Transfer.h"

namespace platform::net {

std::optional<std::string> UrlLoader::sendSynchronousRequest(const Request& request, Response* response,
                                                             NetError* error, const LoadOptions& how) {
    detail::TransferOptions options;
    options.maxBody = maxBodyBytes();
    (how.timeout == LoadOptions::Timeout::Stall ? options.stallTimeout : options.totalTimeout) = request.effectiveTimeout();
    options.cancel = how.cancel;
    detail::Transfer transfer(request, options);
    detail::TransferResult result = transfer.performBlocking();
    // The response is handed out before the error is looked at, so a body cut short still leaves
    // its status, such as 200, with the caller.
    if (response) *response = result.response;
    if (result.error) {
        if (error) *error = *result.error;
        return std::nullopt;
    }
    // A reused error object must not keep an earlier failure.
    if (error) *error = NetError{};
    return std::move(result.body);
}

std::optional<std::string> UrlLoader::dataWithContentsOfUrl(const Url& url) {
    Response response;
    auto body = sendSynchronousRequest(Request(url), &response);
    // Redirects were already followed, so a 302 seen here is final and gives none.
    if (!body || response.statusCode < 200 || response.statusCode >= 300) return std::nullopt;
    return body;
}

}  // namespace platform::net
