// Command-line client of the simulated modem's control socket: sends one JSON request, prints
// the JSON reply. Exit status 0 when the reply says ok, 1 when it reports an error, 2 for a usage,
// connection or reply problem.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include <json-c/json.h>

#include "vant_modem_sim.h"

namespace {

// Bounds each poll wait rather than the whole exchange: each chunk that arrives starts a fresh
// 15000 ms wait.
constexpr int REPLY_TIMEOUT_MS = 15000;

int usage()
{
  fprintf(stderr,
          "usage: vant-modem get [KEY]           show the modem's state, or one key\n"
          "       vant-modem set KEY VALUE       set a key (VALUE starting with [ or { is JSON)\n"
          "       vant-modem send JSON           send one request object as it is\n"
          "The requests are described in platform/qmi/vant_modem_sim.h.\n");
  return 2;
}

// Null both when the text does not parse and when it parses to something other than an object; the
// parse error itself is dropped, and a non-null result must be released with json_object_put.
json_object *parse_object(const char *text)
{
  json_tokener_error err;
  json_object *o = json_tokener_parse_verbose(text, &err);
  if (o && !json_object_is_type(o, json_type_object)) {
    json_object_put(o);
    return nullptr;
  }
  return o;
}

// Sends one line and returns the reply line; empty on failure (reason on standard error).
std::string exchange(const std::string &line)
{
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const char *name = VANT_MODEM_SIM_SOCKET_NAME;
  // Abstract address: sun_path[0] stays the zero byte from the value-initialised struct, and the
  // length below counts only that byte and the name, since an abstract name is delimited by the
  // length, not by a NUL.
  memcpy(addr.sun_path + 1, name, strlen(name));
  socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + strlen(name));
  // The socket call is checked only here, so errno names whichever of socket or connect failed.
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0) {
    fprintf(stderr, "vant-modem: cannot reach @%s: %s (is the daemon running here?)\n", name,
            strerror(errno));
    if (fd >= 0)
      close(fd);
    return "";
  }
  std::string out = line + "\n", reply;
  size_t sent = 0;
  while (sent < out.size()) {
    // MSG_NOSIGNAL turns a peer that has gone into an error return here instead of a SIGPIPE that
    // would end the tool.
    ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      fprintf(stderr, "vant-modem: send failed: %s\n", strerror(errno));
      close(fd);
      return "";
    }
    sent += size_t(n);
  }
  // Closing the write half tells the server the request is complete while the read half stays open
  // for the reply.
  shutdown(fd, SHUT_WR);
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, REPLY_TIMEOUT_MS);
    if (r < 0 && errno == EINTR)
      continue;
    if (r <= 0) {
      fprintf(stderr, "vant-modem: no reply\n");
      // A timeout or poll error discards any partial reply, so the caller sees an empty string and
      // exits 2.
      reply.clear();
      break;
    }
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR)
      continue;
    // End of stream before a newline keeps what arrived so far as the reply.
    if (n <= 0)
      break;
    reply.append(buf, size_t(n));
    // Only the first line counts; anything after its newline is dropped.
    size_t nl = reply.find('\n');
    if (nl != std::string::npos) {
      reply.resize(nl);
      break;
    }
  }
  close(fd);
  return reply;
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc < 2)
    return usage();
  std::string cmd = argv[1];
  json_object *req = nullptr;
  if (cmd == "get" && argc <= 3) {
    req = json_object_new_object();
    json_object_object_add(req, "cmd", json_object_new_string("get"));
    if (argc == 3)
      json_object_object_add(req, "key", json_object_new_string(argv[2]));
  } else if (cmd == "set" && argc == 4) {
    json_object *value;
    // Only a leading [ or { makes VALUE JSON; anything else, digits included, goes as a string, so
    // "490154203237518" is not turned into a number. A parse failure exits 2 before anything is
    // sent.
    if (argv[3][0] == '[' || argv[3][0] == '{') {
      json_tokener_error err;
      value = json_tokener_parse_verbose(argv[3], &err);
      if (!value) {
        fprintf(stderr, "vant-modem: VALUE is not JSON: %s\n", json_tokener_error_desc(err));
        return 2;
      }
    } else {
      value = json_object_new_string(argv[3]);
    }
    req = json_object_new_object();
    json_object_object_add(req, "cmd", json_object_new_string("set"));
    json_object_object_add(req, "key", json_object_new_string(argv[2]));
    // The object takes the reference to value, so releasing req below frees it too.
    json_object_object_add(req, "value", value);
  } else if (cmd == "send" && argc == 3) {
    req = parse_object(argv[2]);
    if (!req) {
      fprintf(stderr, "vant-modem: JSON must be one object\n");
      return 2;
    }
  } else {
    return usage();
  }
  // The text is copied into a std::string before json_object_put frees the buffer it lives in.
  std::string line = json_object_to_json_string_ext(req, JSON_C_TO_STRING_PLAIN);
  json_object_put(req);

  std::string reply = exchange(line);
  if (reply.empty())
    return 2;
  printf("%s\n", reply.c_str());
  json_object *r = parse_object(reply.c_str());
  json_object *ok = nullptr;
  // Stays 2 when the reply is not a JSON object or has no boolean "ok"; the reply has already been
  // printed either way.
  int status = 2;
  if (r && json_object_object_get_ex(r, "ok", &ok) && json_object_is_type(ok, json_type_boolean))
    status = json_object_get_boolean(ok) ? 0 : 1;
  json_object_put(r);
  return status;
}
