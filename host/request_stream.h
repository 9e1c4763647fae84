#pragma once
// One request's connection as the HTTP library reads and writes it: the
// request head, already taken off the socket (and prepared), comes first,
// then the body straight from the socket. Reads and writes wait at most
// their time-outs.
#include <httplib.h>

#include <chrono>
#include <string>

namespace sorvane::host {

class RequestStream final : public httplib::Stream {
 public:
  RequestStream(int socket, std::string head, std::chrono::milliseconds read_timeout,
                std::chrono::milliseconds write_timeout);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return socket_; }

  // Whether the answer written so far says "Connection: close" in its head
  // (a handler's own way to end the connection after this answer).
  bool answer_closes_connection() const { return answer_closes_; }

 private:
  int socket_;
  std::string head_;
  std::size_t head_read_ = 0;
  std::chrono::milliseconds read_timeout_;
  std::chrono::milliseconds write_timeout_;
  std::string answer_head_;  // the answer's head as written, until complete
  bool answer_head_done_ = false;
  bool answer_closes_ = false;
};

}  // namespace sorvane::host
