#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/Request.h"
#include "platform/net/Response.h"

namespace platform::net {

class DownloadRequest;
class DownloadQueue;

// Receives `setProgress` with the fraction done, 0.0 to 1.0, on the main thread.
class ProgressReceiver {
public:
    virtual ~ProgressReceiver() = default;
    virtual void setProgress(float progress) = 0;
};

// The end of a download, on the main thread: finished (a complete answer of
// any status, see responseStatusCode) or failed (no complete answer).
class DownloadRequestDelegate {
public:
    virtual ~DownloadRequestDelegate() = default;
    virtual void requestFinished(const std::shared_ptr<DownloadRequest>& request) = 0;
    virtual void requestFailed(const std::shared_ptr<DownloadRequest>&) {}
};

// A download of a URL into a file, run by a DownloadQueue. The body goes to a
// temporary file beside the destination that is renamed to the destination
// when the answer is complete, so that a failed download leaves no partial
// file under the destination's name (and none beside it). Redirects are followed; the download
// fails once no byte has moved for timeOutSeconds (10 s by default).
// Subclasses may carry the caller's own data.
class DownloadRequest : public std::enable_shared_from_this<DownloadRequest> {
public:

    explicit DownloadRequest(Url url);
    virtual ~DownloadRequest();
    DownloadRequest(const DownloadRequest&) = delete;
    DownloadRequest& operator=(const DownloadRequest&) = delete;

    const Url& url() const { return _url; }
    void setRequestMethod(std::string method);
    void setDownloadDestinationPath(std::string path);
    std::string downloadDestinationPath() const;
    void setTimeOutSeconds(double seconds);
    double timeOutSeconds() const;
    // The most body bytes taken (0: no cap). An answer that announces more
    // fails before its body is read; one that grows past it is cut and fails.
    void setMaxBodyBytes(std::uint64_t bytes);

    // Not kept alive by the request.
    void setDelegate(std::weak_ptr<DownloadRequestDelegate> delegate);
    // Kept alive by the request until it has ended.
    void setDownloadProgressDelegate(std::shared_ptr<ProgressReceiver> receiver);

    // After the end.
    int responseStatusCode() const;
    Response response() const;
    std::optional<NetError> error() const;

    // Forgets what downloads remember from one request to the next (cookies).
    static void clearSession();

private:
    friend class DownloadQueue;
    void start(std::shared_ptr<DownloadQueue> queue, bool progressByBytes);
    void reportProgress(float value);
    void complete(std::optional<NetError> error, Response response);

    Url _url;
    mutable std::mutex _mutex;
    std::string _method = "GET";
    std::string _destination;
    double _timeout = 10.0;
    std::uint64_t _maxBody = 0;
    std::weak_ptr<DownloadRequestDelegate> _delegate;
    std::shared_ptr<ProgressReceiver> _progress;
    float _lastProgress = -1.0f;

    bool _finished = false;
    Response _response;
    std::optional<NetError> _error;
    std::shared_ptr<void> _transfer;
    std::shared_ptr<DownloadQueue> _queue;  // kept while running
    platform::base::WorkToken _token;
};

}  // namespace platform::net
