#pragma once
// ClsHttp: the download window's HTTP client. One request at a time, sent
// asynchronously on the thread that owns the client; the caller polls sData
// (the trimmed body of a good reply) or reacts to the two signals.
//
// A reply counts only with a 2xx status and a body that is not blank. Any
// other outcome (an error status, a blank body, a connection error, the
// time-out) leaves sData as it was, sets Errore and raises ErrorReceived.
// The body is decoded by the charset of the reply's Content-Type, UTF-8 when
// it names none (or one that is not known).

#include <QObject>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

class ClsHttp : public QObject {
  Q_OBJECT
 public:
  explicit ClsHttp(QObject* parent = nullptr);
  ~ClsHttp() override;

  // Time-out of the next request, in seconds (whole request, from sending to
  // the last byte).
  qint64 TimeOutSeconds = 30;
  // The trimmed body of the last good reply. The client never clears it: the
  // caller empties it before a request and after taking a body.
  QString sData;

  enum class Stato {
    Inattivo,  // nothing sent yet, or the request was cancelled
    InCorso,   // a request is in flight
    Ricevuto,  // the last request brought a good reply (in sData)
    Errore,    // the last request failed: see Errore()
  };
  Stato StatoRichiesta() const { return stato_; }
  bool InCorso() const { return stato_ == Stato::InCorso; }
  // The HTTP status of the last reply (0 without one).
  int StatusHttp() const { return status_; }
  // Why the last request failed, in Italian ("HTTP 404", "tempo scaduto
  // dopo 30 s", "risposta vuota", the connection error).
  QString Errore() const { return errore_; }

  // Sends the request (the program always passes "GET") and returns at once.
  // A request still in flight is cancelled first.
  void CallHTTP(const QString& url, const QString& method);
  // Cancels the request in flight: no signal follows, sData is untouched.
  void CancelHttp();

 signals:
  void ContentReceived(const QString& body);
  void ErrorReceived(int code, const QString& message);

 private:
  void zContentReceived(QNetworkReply* reply);
  void zError(int code, const QString& message);
  void Detach();

  QNetworkAccessManager* nam_;
  QPointer<QNetworkReply> reply_;
  QTimer* timeout_;
  bool timedOut_ = false;
  Stato stato_ = Stato::Inattivo;
  int status_ = 0;
  QString errore_;
};
