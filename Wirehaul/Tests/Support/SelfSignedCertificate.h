/*
 * Builds a key and a certificate signed by that same key, all in the constructor, so an object
 * that exists is ready to use. A TLS server can take the raw pointers from certificate() and
 * key(), which this object still owns and which must not outlive it. A client that has to trust
 * the server can be given the same certificate as text from pem().
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace wirehaul::test {

// A fresh EC key and a one-day certificate for 127.0.0.1, made in memory so
// no test depends on files or on the openssl tool.
class SelfSignedCertificate {
public:
    SelfSignedCertificate() : key_(EVP_EC_gen("prime256v1"), EVP_PKEY_free), certificate_(X509_new(), X509_free) {
        if (!key_ || !certificate_) throw std::runtime_error("cannot create a test certificate");
        X509* x = certificate_.get();
        // Versions count from zero, so 2 means X.509 v3, the version that allows the extensions
        // added below.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        // Valid from a minute ago, so a clock slightly behind still accepts it.
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
        X509_set_pubkey(x, key_.get());
        X509_NAME* name = X509_get_subject_name(x);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        X509_set_issuer_name(x, name);
        addExtension(NID_subject_alt_name, "IP:127.0.0.1");
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        // Signing comes last because the signature covers the fields and extensions set above.
        if (X509_sign(x, key_.get(), EVP_sha256()) == 0) throw std::runtime_error("cannot sign the test certificate");
    }

    X509* certificate() const { return certificate_.get(); }
    EVP_PKEY* key() const { return key_.get(); }

    std::string pem() const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(bio.get(), certificate_.get());
        char* data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        // The bytes belong to the BIO, so they are copied before it is freed.
        return std::string(data, static_cast<std::size_t>(size));
    }

private:
    void addExtension(int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate_.get(), certificate_.get(), nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (!extension) throw std::runtime_error("cannot add a certificate extension");
        // X509_add_ext stores a copy, so the original is still ours to free.
        X509_add_ext(certificate_.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    std::unique_ptr<X509, decltype(&X509_free)> certificate_;
};

}  // namespace wirehaul::test
