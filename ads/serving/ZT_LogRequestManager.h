#pragma once
#include "ads/serving/ZT_RequestManager.h"

// Uploads the traffic log to Services/Log.svc/UploadCrashLog; the answer is
// not read and nobody hears of the outcome.
class ZT_LogRequestManager : public ZT_RequestManager {
public:
    // Any thread; returns at once.
    void beginUploadCrashLogs();
    void endUploadCrashLogs(const std::shared_ptr<ZT_RequestResult>& result);

    void handleReceivedDataFinishedWithData(const std::shared_ptr<platform::net::HttpFetcher>& fetcher,
                                            const std::string& data) override;
};

// For a catch block of the client: adds "Zentrel: Caught <name>: <reason>" for
// the exception being handled to the traffic log and starts the log upload.
// Raises nothing itself.
void ZT_logCaughtExceptionAndUpload();
