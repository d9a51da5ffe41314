#pragma once
// A TLS server on 127.0.0.1 for the https tests, with a certificate it makes for a host name
// (self-signed, so that a client trusts it only through a trust file the test names). It
// serves a bounded number of connections: handshake, the request up to its empty line, the
// scripted reply, the closing alert.

#include "platform/net/NetSocket.h"

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::testing {

// A key and a self-signed certificate naming one DNS host.
class TestCertificate {
public:
    explicit TestCertificate(const std::string& host)
    {
        gnutls_x509_privkey_init(&key_);
        gnutls_x509_privkey_generate(key_, GNUTLS_PK_ECDSA, GNUTLS_CURVE_TO_BITS(GNUTLS_ECC_CURVE_SECP256R1), 0);
        gnutls_x509_crt_init(&certificate_);
        gnutls_x509_crt_set_version(certificate_, 3);
        const unsigned char serial[] = {1, 2, 3, 4};
        gnutls_x509_crt_set_serial(certificate_, serial, sizeof serial);
        const time_t now = std::time(nullptr);
        gnutls_x509_crt_set_activation_time(certificate_, now - 3600);
        gnutls_x509_crt_set_expiration_time(certificate_, now + 24 * 3600);
        gnutls_x509_crt_set_dn_by_oid(certificate_, GNUTLS_OID_X520_COMMON_NAME, 0, host.data(), unsigned(host.size()));
        gnutls_x509_crt_set_subject_alt_name(certificate_, GNUTLS_SAN_DNSNAME, host.data(), unsigned(host.size()),
                                             GNUTLS_FSAN_SET);
        gnutls_x509_crt_set_basic_constraints(certificate_, 1, -1);
        gnutls_x509_crt_set_key_usage(certificate_, GNUTLS_KEY_DIGITAL_SIGNATURE | GNUTLS_KEY_KEY_CERT_SIGN);
        gnutls_x509_crt_set_key(certificate_, key_);
        gnutls_x509_crt_sign2(certificate_, certificate_, key_, GNUTLS_DIG_SHA256, 0);
    }
    ~TestCertificate()
    {
        gnutls_x509_crt_deinit(certificate_);
        gnutls_x509_privkey_deinit(key_);
    }
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    // The certificate in PEM form, as a trust file holds it.
    void writePem(const std::string& file) const
    {
        gnutls_datum_t pem{};
        gnutls_x509_crt_export2(certificate_, GNUTLS_X509_FMT_PEM, &pem);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pem.data), pem.size);
        gnutls_free(pem.data);
    }
    gnutls_x509_crt_t certificate() const { return certificate_; }
    gnutls_x509_privkey_t key() const { return key_; }

private:
    gnutls_x509_privkey_t key_ = nullptr;
    gnutls_x509_crt_t certificate_ = nullptr;
};

class TlsTestServer {
public:
    TlsTestServer(const TestCertificate& certificate, std::vector<std::string> replies) : replies_(std::move(replies))
    {
        gnutls_certificate_allocate_credentials(&credentials_);
        gnutls_x509_crt_t chain = certificate.certificate();
        gnutls_certificate_set_x509_key(credentials_, &chain, 1, certificate.key());
        listener_ = net::listenLoopback(0, 4, &port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~TlsTestServer()
    {
        net::shutdownBoth(listener_);
        thread_.join();
        net::closeSocket(listener_);
        gnutls_certificate_free_credentials(credentials_);
    }
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    uint16_t port() const { return port_; }
    // Joins the server's thread first: what the connections brought.
    // The requests so far; the server's thread adds to them.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    void serve()
    {
        for (const std::string& reply : replies_) {
            const int32_t fd = net::acceptWithin(listener_, 20000);
            if (fd < 0)
                return;
            gnutls_session_t session = nullptr;
            gnutls_init(&session, GNUTLS_SERVER);
            gnutls_set_default_priority(session);
            gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials_);
            gnutls_transport_set_int(session, fd);
            gnutls_handshake_set_timeout(session, 20000);
            gnutls_record_set_timeout(session, 20000);
            int result;
            do {
                result = gnutls_handshake(session);
            } while (result < 0 && gnutls_error_is_fatal(result) == 0);
            std::string request;
            if (result >= 0) {
                char buffer[1024];
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = gnutls_record_recv(session, buffer, sizeof buffer);
                    if (n <= 0)
                        break;
                    request.append(buffer, size_t(n));
                }
                gnutls_record_send(session, reply.data(), reply.size());
                gnutls_bye(session, GNUTLS_SHUT_WR);
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(request);
            }
            gnutls_deinit(session);
            net::closeSocket(fd);
        }
    }

    std::vector<std::string> replies_;
    gnutls_certificate_credentials_t credentials_ = nullptr;
    int32_t listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::vector<std::string> requests_;
    std::mutex lock_;
};

} // namespace lumetra::testing
