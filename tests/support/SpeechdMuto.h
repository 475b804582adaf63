#pragma once
// A speech-dispatcher that never answers, as one does without a sound
// server: libspeechd (the program's speech engine, through Qt's speechd
// plugin) connects to the socket that SPEECHD_ADDRESS names, sends its first
// command and waits for a reply that never comes. Nothing in the program
// knows it is a test's.

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace testsupport {

class SpeechdMuto {
 public:
  SpeechdMuto() {
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
      // Kept open and never read: every client waits for its reply.
      while (QLocalSocket* s = server_.nextPendingConnection()) client_.emplace_back(s);
    });
    server_.listen(dir_.filePath(QStringLiteral("speechd.sock")));
  }

  bool Ascolta() const { return server_.isListening(); }
  // The value of SPEECHD_ADDRESS that leads libspeechd here.
  QString Indirizzo() const { return QStringLiteral("unix_socket:") + server_.fullServerName(); }
  // The clients come so far (counted as the test's event loop turns).
  int Clienti() const { return static_cast<int>(client_.size()); }

 private:
  QTemporaryDir dir_;
  QLocalServer server_;
  std::vector<std::unique_ptr<QLocalSocket>> client_;
};

}  // namespace testsupport
