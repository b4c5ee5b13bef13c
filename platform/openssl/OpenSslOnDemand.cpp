// The OpenSSL calls of the program, loaded with the first of them.
//
// Loading libssl and libcrypto and binding their symbols took 2-3 ms of every start, and nothing the program does
// before its main window is on the screen needs them. The program therefore does not link OpenSSL: each function it
// calls is defined here under OpenSSL's own name, so callers include OpenSSL's headers and call it as usual, and the
// first call loads "libssl.so.3" (which brings libcrypto) and looks the function up there. The definitions are hidden:
// the calls of OpenSSL and of other libraries never land here, and a program that links OpenSSL as well reaches the
// same loaded library either way.
// A function the program starts to use is added here, with the prototype of its header; the compiler checks it.
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QtGlobal>

#include <dlfcn.h>

namespace {

// Only libssl is opened by name. Its libcrypto dependency is loaded with it, and dlsym on this
// handle also searches that dependency, which is how the EVP, BIO, X509 and other libcrypto
// functions below are found.
constexpr char kLibrary[] = "libssl.so.3";

// Without its OpenSSL the program could not have started before; it cannot go on now.
void* Library()
{
    // A function-local static is initialized once, even when threads race on the first call, so
    // dlopen runs a single time and every wrapper shares the handle. RTLD_NOW binds all of the
    // library's own references at load time. RTLD_LOCAL keeps its symbols out of the global scope
    // used to resolve libraries loaded later.
    static void* const s_library = [] {
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            qFatal("%s cannot be loaded: %s", kLibrary, dlerror());
        return library;
    }();
    return s_library;
}

// The library's own definition of Function, looked up once (from whichever thread calls first).
template <auto& Function> auto Real(const char* name)
{
    // Each Function is a distinct template instance with its own static, so every OpenSSL function
    // is looked up separately, on its own first call. Function names the wrapper of the same name
    // below; only its type is used and it is never called, so a wrapper cannot reach itself.
    // `name` is read only on that first call, so each wrapper must pass the spelling that matches
    // its own Function.
    static const auto s_function = [name] {
        void* address = dlsym(Library(), name);
        if (address == nullptr)
            qFatal("%s has no %s", kLibrary, name);
        // The cast gives the address the pointer type of the wrapper's own declaration, which the
        // compiler already matched against OpenSSL's header, so each forwarding call below is
        // checked with OpenSSL's prototype.
        return reinterpret_cast<decltype(&Function)>(address);
    }();
    return s_function;
}

} // namespace

extern "C" {

// Each wrapper has the same shape: it fetches the real pointer through Real, forwards every
// argument unchanged and hands back the result, so buffers, ownership and error returns stay
// exactly OpenSSL's.
int ASN1_STRING_to_UTF8(unsigned char** out, const ASN1_STRING* in)
{
    return Real<ASN1_STRING_to_UTF8>("ASN1_STRING_to_UTF8")(out, in);
}

int ASN1_TIME_to_tm(const ASN1_TIME* s, struct tm* tm)
{
    return Real<ASN1_TIME_to_tm>("ASN1_TIME_to_tm")(s, tm);
}

int BIO_free(BIO* a)
{
    return Real<BIO_free>("BIO_free")(a);
}

BIO* BIO_new(const BIO_METHOD* type)
{
    return Real<BIO_new>("BIO_new")(type);
}

BIO* BIO_new_mem_buf(const void* buf, int len)
{
    return Real<BIO_new_mem_buf>("BIO_new_mem_buf")(buf, len);
}

int BIO_read(BIO* b, void* data, int dlen)
{
    return Real<BIO_read>("BIO_read")(b, data, dlen);
}

const BIO_METHOD* BIO_s_mem()
{
    return Real<BIO_s_mem>("BIO_s_mem")();
}

int BIO_write(BIO* b, const void* data, int dlen)
{
    return Real<BIO_write>("BIO_write")(b, data, dlen);
}

// OPENSSL_free expands to CRYPTO_free with the caller's file and line, so memory that OpenSSL
// hands out, such as the string ASN1_STRING_to_UTF8 allocates, is also released through this
// wrapper. Returning a void call is valid in a void function.
void CRYPTO_free(void* ptr, const char* file, int line)
{
    return Real<CRYPTO_free>("CRYPTO_free")(ptr, file, line);
}

int CRYPTO_memcmp(const void* in_a, const void* in_b, size_t len)
{
    return Real<CRYPTO_memcmp>("CRYPTO_memcmp")(in_a, in_b, len);
}

void ERR_clear_error()
{
    return Real<ERR_clear_error>("ERR_clear_error")();
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* c)
{
    return Real<EVP_CIPHER_CTX_free>("EVP_CIPHER_CTX_free")(c);
}

EVP_CIPHER_CTX* EVP_CIPHER_CTX_new()
{
    return Real<EVP_CIPHER_CTX_new>("EVP_CIPHER_CTX_new")();
}

int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* outm, int* outl)
{
    return Real<EVP_CipherFinal_ex>("EVP_CipherFinal_ex")(ctx, outm, outl);
}

// EVP_CipherInit_ex, EVP_CipherUpdate and EVP_CipherFinal_ex keep OpenSSL's order of use on one
// context: initialize, update any number of times, then finalize. The wrappers add nothing between
// the calls.
int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl, const unsigned char* key,
                      const unsigned char* iv, int enc)
{
    return Real<EVP_CipherInit_ex>("EVP_CipherInit_ex")(ctx, cipher, impl, key, iv, enc);
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    return Real<EVP_CipherUpdate>("EVP_CipherUpdate")(ctx, out, outl, in, inl);
}

// EVP_DecodeInit, EVP_DecodeUpdate and EVP_DecodeFinal likewise share one EVP_ENCODE_CTX made by
// EVP_ENCODE_CTX_new.
int EVP_DecodeFinal(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl)
{
    return Real<EVP_DecodeFinal>("EVP_DecodeFinal")(ctx, out, outl);
}

void EVP_DecodeInit(EVP_ENCODE_CTX* ctx)
{
    return Real<EVP_DecodeInit>("EVP_DecodeInit")(ctx);
}

int EVP_DecodeUpdate(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in, int inl)
{
    return Real<EVP_DecodeUpdate>("EVP_DecodeUpdate")(ctx, out, outl, in, inl);
}

int EVP_Digest(const void* data, size_t count, unsigned char* md, unsigned int* size, const EVP_MD* type, ENGINE* impl)
{
    return Real<EVP_Digest>("EVP_Digest")(data, count, md, size, type, impl);
}

// EVP_DigestSignInit and EVP_DigestVerifyInit prepare an EVP_MD_CTX from EVP_MD_CTX_new before the
// one-shot EVP_DigestSign or EVP_DigestVerify uses it.
int EVP_DigestSign(EVP_MD_CTX* ctx, unsigned char* sigret, size_t* siglen, const unsigned char* tbs, size_t tbslen)
{
    return Real<EVP_DigestSign>("EVP_DigestSign")(ctx, sigret, siglen, tbs, tbslen);
}

int EVP_DigestSignInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey)
{
    return Real<EVP_DigestSignInit>("EVP_DigestSignInit")(ctx, pctx, type, e, pkey);
}

int EVP_DigestVerify(EVP_MD_CTX* ctx, const unsigned char* sigret, size_t siglen, const unsigned char* tbs,
                     size_t tbslen)
{
    return Real<EVP_DigestVerify>("EVP_DigestVerify")(ctx, sigret, siglen, tbs, tbslen);
}

int EVP_DigestVerifyInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey)
{
    return Real<EVP_DigestVerifyInit>("EVP_DigestVerifyInit")(ctx, pctx, type, e, pkey);
}

void EVP_ENCODE_CTX_free(EVP_ENCODE_CTX* ctx)
{
    return Real<EVP_ENCODE_CTX_free>("EVP_ENCODE_CTX_free")(ctx);
}

EVP_ENCODE_CTX* EVP_ENCODE_CTX_new()
{
    return Real<EVP_ENCODE_CTX_new>("EVP_ENCODE_CTX_new")();
}

int EVP_EncodeBlock(unsigned char* t, const unsigned char* f, int n)
{
    return Real<EVP_EncodeBlock>("EVP_EncodeBlock")(t, f, n);
}

void EVP_MD_CTX_free(EVP_MD_CTX* ctx)
{
    return Real<EVP_MD_CTX_free>("EVP_MD_CTX_free")(ctx);
}

EVP_MD_CTX* EVP_MD_CTX_new()
{
    return Real<EVP_MD_CTX_new>("EVP_MD_CTX_new")();
}

void EVP_PKEY_free(EVP_PKEY* pkey)
{
    return Real<EVP_PKEY_free>("EVP_PKEY_free")(pkey);
}

int EVP_PKEY_get_id(const EVP_PKEY* pkey)
{
    return Real<EVP_PKEY_get_id>("EVP_PKEY_get_id")(pkey);
}

int EVP_PKEY_up_ref(EVP_PKEY* pkey)
{
    return Real<EVP_PKEY_up_ref>("EVP_PKEY_up_ref")(pkey);
}

// The cipher and digest getters return objects that the library owns. The wrapper passes the
// pointer through, and the lookup cost is paid once per getter.
const EVP_CIPHER* EVP_aes_128_ecb()
{
    return Real<EVP_aes_128_ecb>("EVP_aes_128_ecb")();
}

const EVP_CIPHER* EVP_aes_192_ecb()
{
    return Real<EVP_aes_192_ecb>("EVP_aes_192_ecb")();
}

const EVP_CIPHER* EVP_aes_256_ecb()
{
    return Real<EVP_aes_256_ecb>("EVP_aes_256_ecb")();
}

const EVP_MD* EVP_md5()
{
    return Real<EVP_md5>("EVP_md5")();
}

const EVP_MD* EVP_sha1()
{
    return Real<EVP_sha1>("EVP_sha1")();
}

const EVP_MD* EVP_sha256()
{
    return Real<EVP_sha256>("EVP_sha256")();
}

EVP_PKEY* PEM_read_bio_PUBKEY(BIO* out, EVP_PKEY** x, pem_password_cb* cb, void* u)
{
    return Real<PEM_read_bio_PUBKEY>("PEM_read_bio_PUBKEY")(out, x, cb, u);
}

EVP_PKEY* PEM_read_bio_PrivateKey(BIO* out, EVP_PKEY** x, pem_password_cb* cb, void* u)
{
    return Real<PEM_read_bio_PrivateKey>("PEM_read_bio_PrivateKey")(out, x, cb, u);
}

X509* PEM_read_bio_X509(BIO* out, X509** x, pem_password_cb* cb, void* u)
{
    return Real<PEM_read_bio_X509>("PEM_read_bio_X509")(out, x, cb, u);
}

int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                      const EVP_MD* digest, int keylen, unsigned char* out)
{
    return Real<PKCS5_PBKDF2_HMAC>("PKCS5_PBKDF2_HMAC")(pass, passlen, salt, saltlen, iter, digest, keylen, out);
}

int RAND_bytes(unsigned char* buf, int num)
{
    return Real<RAND_bytes>("RAND_bytes")(buf, num);
}

void SSL_CTX_free(SSL_CTX* ctx)
{
    return Real<SSL_CTX_free>("SSL_CTX_free")(ctx);
}

int SSL_CTX_load_verify_locations(SSL_CTX* ctx, const char* CAfile, const char* CApath)
{
    return Real<SSL_CTX_load_verify_locations>("SSL_CTX_load_verify_locations")(ctx, CAfile, CApath);
}

SSL_CTX* SSL_CTX_new(const SSL_METHOD* meth)
{
    return Real<SSL_CTX_new>("SSL_CTX_new")(meth);
}

void SSL_CTX_set_cert_verify_callback(SSL_CTX* ctx, int (*cb)(X509_STORE_CTX*, void*), void* arg)
{
    return Real<SSL_CTX_set_cert_verify_callback>("SSL_CTX_set_cert_verify_callback")(ctx, cb, arg);
}

int SSL_CTX_set_default_verify_paths(SSL_CTX* ctx)
{
    return Real<SSL_CTX_set_default_verify_paths>("SSL_CTX_set_default_verify_paths")(ctx);
}

void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback)
{
    return Real<SSL_CTX_set_verify>("SSL_CTX_set_verify")(ctx, mode, callback);
}

// Many SSL_set_* and SSL_get_* helpers of ssl.h are macros that expand to SSL_ctrl, so this single
// wrapper serves all of them.
long SSL_ctrl(SSL* ssl, int cmd, long larg, void* parg)
{
    return Real<SSL_ctrl>("SSL_ctrl")(ssl, cmd, larg, parg);
}

// SSL_do_handshake, SSL_read and SSL_write return OpenSSL's raw result; SSL_get_error below
// interprets a result of 0 or less for the same SSL object.
int SSL_do_handshake(SSL* s)
{
    return Real<SSL_do_handshake>("SSL_do_handshake")(s);
}

void SSL_free(SSL* ssl)
{
    return Real<SSL_free>("SSL_free")(ssl);
}

X509_VERIFY_PARAM* SSL_get0_param(SSL* ssl)
{
    return Real<SSL_get0_param>("SSL_get0_param")(ssl);
}

int SSL_get_error(const SSL* s, int ret_code)
{
    return Real<SSL_get_error>("SSL_get_error")(s, ret_code);
}

SSL* SSL_new(SSL_CTX* ctx)
{
    return Real<SSL_new>("SSL_new")(ctx);
}

int SSL_read(SSL* ssl, void* buf, int num)
{
    return Real<SSL_read>("SSL_read")(ssl, buf, num);
}

// SSL_set1_host names the host the server certificate is checked against.
// X509_VERIFY_PARAM_set1_ip_asc, applied to the parameters from SSL_get0_param, sets an IP address
// to check instead.
int SSL_set1_host(SSL* s, const char* hostname)
{
    return Real<SSL_set1_host>("SSL_set1_host")(s, hostname);
}

void SSL_set_bio(SSL* s, BIO* rbio, BIO* wbio)
{
    return Real<SSL_set_bio>("SSL_set_bio")(s, rbio, wbio);
}

void SSL_set_connect_state(SSL* s)
{
    return Real<SSL_set_connect_state>("SSL_set_connect_state")(s);
}

int SSL_write(SSL* ssl, const void* buf, int num)
{
    return Real<SSL_write>("SSL_write")(ssl, buf, num);
}

// Like the cipher getters, TLS_client_method returns a library-owned method table, which
// SSL_CTX_new takes.
const SSL_METHOD* TLS_client_method()
{
    return Real<TLS_client_method>("TLS_client_method")();
}

ASN1_STRING* X509_NAME_ENTRY_get_data(const X509_NAME_ENTRY* ne)
{
    return Real<X509_NAME_ENTRY_get_data>("X509_NAME_ENTRY_get_data")(ne);
}

X509_NAME_ENTRY* X509_NAME_get_entry(const X509_NAME* name, int loc)
{
    return Real<X509_NAME_get_entry>("X509_NAME_get_entry")(name, loc);
}

int X509_NAME_get_index_by_NID(const X509_NAME* name, int nid, int lastpos)
{
    return Real<X509_NAME_get_index_by_NID>("X509_NAME_get_index_by_NID")(name, nid, lastpos);
}

X509* X509_STORE_CTX_get0_cert(const X509_STORE_CTX* ctx)
{
    return Real<X509_STORE_CTX_get0_cert>("X509_STORE_CTX_get0_cert")(ctx);
}

int X509_STORE_CTX_get_error(const X509_STORE_CTX* ctx)
{
    return Real<X509_STORE_CTX_get_error>("X509_STORE_CTX_get_error")(ctx);
}

void X509_STORE_CTX_set_error(X509_STORE_CTX* ctx, int s)
{
    return Real<X509_STORE_CTX_set_error>("X509_STORE_CTX_set_error")(ctx, s);
}

int X509_VERIFY_PARAM_set1_ip_asc(X509_VERIFY_PARAM* param, const char* ipasc)
{
    return Real<X509_VERIFY_PARAM_set1_ip_asc>("X509_VERIFY_PARAM_set1_ip_asc")(param, ipasc);
}

int X509_check_private_key(const X509* x509, const EVP_PKEY* pkey)
{
    return Real<X509_check_private_key>("X509_check_private_key")(x509, pkey);
}

int X509_digest(const X509* data, const EVP_MD* type, unsigned char* md, unsigned int* len)
{
    return Real<X509_digest>("X509_digest")(data, type, md, len);
}

// X509_free and EVP_PKEY_free each drop one reference, matching X509_up_ref and EVP_PKEY_up_ref;
// the object is released with the last reference.
void X509_free(X509* a)
{
    return Real<X509_free>("X509_free")(a);
}

const ASN1_TIME* X509_get0_notAfter(const X509* x)
{
    return Real<X509_get0_notAfter>("X509_get0_notAfter")(x);
}

X509_NAME* X509_get_issuer_name(const X509* a)
{
    return Real<X509_get_issuer_name>("X509_get_issuer_name")(a);
}

X509_NAME* X509_get_subject_name(const X509* a)
{
    return Real<X509_get_subject_name>("X509_get_subject_name")(a);
}

int X509_up_ref(X509* x)
{
    return Real<X509_up_ref>("X509_up_ref")(x);
}

// Like every wrapper, this one costs a dlsym only on its first call; later calls go straight
// through the cached pointer.
int X509_verify_cert(X509_STORE_CTX* ctx)
{
    return Real<X509_verify_cert>("X509_verify_cert")(ctx);
}

} // extern "C"
