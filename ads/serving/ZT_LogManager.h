#pragma once
#include <mutex>
#include <string>
#include <vector>

// The client's small in-memory traffic log: at most maximumNumberOfLogRecords
// records, double quotes removed. It leaves the process only by the upload.
class ZT_LogManager {
public:
    void addLogRecord(const std::string& record);
    // The records newest first, one a line; "" when there are none.
    std::string getLog() const;
    void removeAllLogRecords();

private:
    std::vector<std::string> _logRecords;  // oldest first
    mutable std::mutex _synchronizer;
};
