#pragma once
#include <memory>
#include <string>

namespace tests {

// A TLS server's certificate and private key, as PEM files.
struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

// A certificate authority made at run time for one test (OpenSSL, EC keys),
// its files in a folder the test owns. Trusting certificateFile() (the
// net.extraCaFile setting) makes the servers it issues identities for trusted.
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(std::string folder);
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    const std::string& certificateFile() const { return _certificateFile; }

    // A server certificate signed by this authority for the subject
    // alternative names given (OpenSSL's form); by default the loopback
    // address the fake servers listen on.
    TlsIdentity issue(const std::string& altNames = "IP:127.0.0.1,DNS:localhost");
    // One for the loopback address whose validity ended a week ago.
    TlsIdentity issueExpired();

    // A certificate for the loopback address that signs itself: trusted by
    // no store.
    static TlsIdentity selfSigned(const std::string& folder);

private:
    struct Impl;
    std::string _folder;
    std::string _certificateFile;
    std::unique_ptr<Impl> _impl;
    int _issued = 0;
};

}  // namespace tests
