#pragma once
// A small HTTP or HTTPS server on 127.0.0.1 for the updater's tests: Debian's
// python3 serving the files of one folder, started on a free port and ended
// with the test. Besides plain files:
//   /slow/<name>          the file in two parts, 1.5 s apart
//   /status/<code>        that status with an empty body
//   /hops/<n>/<name>      n redirects, then the file
//   /goto/<address>       one redirect to the address

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct TlsFiles {
  std::filesystem::path certificate;  // self-signed, for 127.0.0.1; also its own CA
  std::filesystem::path key;
};

// Makes a self-signed certificate for 127.0.0.1 with openssl in the folder.
TlsFiles make_test_certificate(const std::filesystem::path& dir);

class LocalHttpServer {
 public:
  // Serves root; over TLS when tls is given. Throws when it cannot start.
  explicit LocalHttpServer(std::filesystem::path root, std::optional<TlsFiles> tls = std::nullopt);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // "http://127.0.0.1:<port>/<path>" (https with TLS).
  std::string url(const std::string& path) const;
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
  bool tls_ = false;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Runs a program with its outputs discarded; its exit status, or -1.
int run_quietly(const std::vector<std::string>& argv);
