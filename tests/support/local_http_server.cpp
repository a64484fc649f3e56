/*
 * Runs a Python web server as a child process that lives as long as its LocalHttpServer object.
 * The constructor writes the script to disk, spawns it with standard output on a pipe and waits
 * for one line, the port; the destructor signals the child and reaps it. run_quietly uses the same
 * spawn helper to run a program to its end, and make_test_certificate calls openssl through it.
 */
#include "support/local_http_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// Port 0 lets the system pick a free port. The script prints it only when the socket is listening
// and, with a certificate, wrapped in TLS, so a client can connect as soon as the number is read;
// the flush keeps it from waiting in Python's buffer. Each request has its own thread, so a slow
// one does not hold up others. /hops/2/a redirects to /hops/1/a, then to /hops/0/a, which serves
// a.
constexpr const char* kServerScript = R"PY(
import http.server, os, socketserver, ssl, sys, time

root, certificate, key = sys.argv[1], sys.argv[2], sys.argv[3]

class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        return body

    def file_bytes(self, name):
        path = os.path.join(root, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        path = self.path.split("?", 1)[0].lstrip("/")
        parts = path.split("/")
        try:
            if parts[0] == "status":
                self.send_body(int(parts[1]), b"")
            elif parts[0] == "goto":
                target = self.path.split("/goto/", 1)[1]
                self.send_body(302, b"", [("Location", target)])
            elif parts[0] == "hops":
                count = int(parts[1])
                rest = "/".join(parts[2:])
                if count > 0:
                    self.send_body(302, b"", [("Location", "/hops/%d/%s" % (count - 1, rest))])
                else:
                    self.serve(rest, False)
            elif parts[0] == "slow":
                self.serve("/".join(parts[1:]), True)
            else:
                self.serve(path, False)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def serve(self, name, slow):
        body = self.file_bytes(name)
        if body is None:
            self.send_body(404, b"")
            return
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if slow:
            half = len(body) // 2
            self.wfile.write(body[:half])
            self.wfile.flush()
            time.sleep(1.5)
            self.wfile.write(body[half:])
        else:
            self.wfile.write(body)

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(("127.0.0.1", 0), Handler)
if certificate:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Gives the child's pid, or -1 when it could not be started. out_fd stays open in this process, so
// closing it is up to the caller.
pid_t spawn_with_output(const std::vector<std::string>& argv, int out_fd) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output stays open in the child even though out_fd itself is
  // close-on-exec.
  posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int status = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return status == 0 ? pid : -1;
}

}  // namespace

int run_quietly(const std::vector<std::string>& argv) {
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = spawn_with_output(argv, null_fd);
  ::close(null_fd);
  if (pid < 0) return -1;
  int status = 0;
  // A program ended by a signal has no exit status and counts as -1.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TlsFiles make_test_certificate(const fs::path& dir) {
  TlsFiles files{dir / "test-ca.pem", dir / "test-key.pem"};
  // -nodes leaves the key unencrypted, so the server can load it without a passphrase. The
  // alternative name is of type IP because clients connect by address, not by host name.
  const int status = run_quietly({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                                  "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
                                  "/CN=Quorvane test CA", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                  files.key.string(), "-out", files.certificate.string()});
  if (status != 0) throw std::runtime_error("openssl could not make a test certificate");
  return files;
}

LocalHttpServer::LocalHttpServer(fs::path root, std::optional<TlsFiles> tls)
    : root_(std::move(root)), tls_(tls.has_value()) {
  // root has been moved from, so root_ is read. The script lies beside the folder, not in it, and
  // so is not among the served files: a folder site gets site-server.py.
  const fs::path script = root_.parent_path() / (root_.filename().string() + "-server.py");
  // The temporary stream closes at the end of this statement, so the script is fully written
  // before Python opens it.
  std::ofstream(script) << kServerScript;
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the test server");
  pid_ = spawn_with_output({kPython, script.string(), root_.string(), tls ? tls->certificate.string() : "",
                            tls ? tls->key.string() : ""},
                           pipe_fds[1]);
  ::close(pipe_fds[1]);
  // This process has closed its write end, so if the child exits without printing, read reports
  // end of file and line stays empty.
  std::string line;
  char c = 0;
  while (pid_ > 0 && ::read(pipe_fds[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(pipe_fds[0]);
  if (pid_ < 0 || line.empty()) throw std::runtime_error("the test server did not start");
  port_ = std::stoi(line);
}

LocalHttpServer::~LocalHttpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    // Collects the exit status, without which the ended child would remain a zombie.
    waitpid(pid_, &status, 0);
  }
}

std::string LocalHttpServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}
