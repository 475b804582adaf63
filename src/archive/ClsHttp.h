#pragma once
// ClsHttp: the download's HTTP client. One request at a time, carried out on
// a worker thread by libcurl; the caller, on the thread that owns the client,
// polls sData (the trimmed body of a good reply) or reacts to the two signals.
// (libcurl and not Qt's network access: Qt takes a reply whose connection is
// reset, or whose chunked body has a size line that is no number, for a whole
// reply ending there; libcurl reports both.)
//
// A reply counts only with a 2xx status, its whole body (as long as its
// Content-Length or its chunks say, with no network error on the way, a reset
// connection included) and a body that is not blank. Any other outcome (a
// network error, said first whatever status came with it; an error status; a
// blank body; the time-out; a body over MaxBytes; a redirect off the site or
// more than five) leaves sData as it was, sets Errore and raises
// ErrorReceived. Redirects are followed only to the same host, either over
// https or with the request's own scheme and port. The proxy is the
// desktop's, as libcurl takes it from http_proxy, https_proxy and no_proxy.
// A certificate that cannot be trusted is said in Italian, with the reason
// ("certificato del sito non attendibile: autofirmato").
//
// The body is decoded as UTF-8 when it is valid UTF-8, whatever its
// Content-Type says (sites label UTF-8 pages "iso-8859-1"); otherwise by the
// charset the reply names, and as Windows-1252 when it names UTF-8, Latin-1
// or nothing. The body is taken and decoded on the worker thread (a body of
// some megabytes takes longer than the owner's thread may be held), so a good
// reply reaches sData a moment after its last byte.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>

class ClsHttp : public QObject {
  Q_OBJECT
 public:
  explicit ClsHttp(QObject* parent = nullptr);
  ~ClsHttp() override;

  // Time-out of the next request, in seconds (whole request, from sending to
  // the last byte).
  qint64 TimeOutSeconds = 30;
  // The largest body taken: far above any page of the sites, so that a huge
  // or endless reply is cut off before it costs memory and time.
  static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
  qint64 MaxBytes = kMaxBytes;
  // The trimmed body of the last good reply. The client never clears it: the
  // caller empties it before a request and after taking a body.
  QString sData;
  // The next request asks that no cache on the way answer it in the site's
  // place ("Cache-Control: no-cache" and "Pragma: no-cache"): a page asked
  // for again is the site's own reply of the moment, not a copy of the
  // first. Each request sets it (false: an ordinary request).
  bool SenzaCache = false;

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
  // Why the last request failed, in Italian ("HTTP 404 (pagina non trovata)", "tempo
  // scaduto dopo 30 s", "trasferimento incompleto (...)", "connessione
  // rifiutata", "troppi reindirizzamenti", "risposta vuota (HTTP 200)", ...).
  QString Errore() const { return errore_; }
  // Whether the last request failed quickly in a way that may pass, so that
  // asking again a moment later may bring the page: what curl's --retry asks
  // again, an HTTP status of StatoRipetibile (408, 429, 500, 502, 503, 504)
  // and a connection that fails (reset or cut short, a bad chunk, closed with
  // nothing in it), and a reply with nothing in it. False for the failures
  // that would only come again or make the player wait longer: any other
  // status (a 404, a 403, ...), the time-out, a site that cannot be reached
  // at all (no network, name not found, connection refused), an untrusted
  // certificate, a redirect refused, a page too large.
  bool Transitorio() const { return transitorio_; }
  // Whether the last request failed because the site could not be reached
  // at all: its name not found (no network, or a name that does not exist),
  // its address not reached or the connection refused.
  bool Irraggiungibile() const { return irraggiungibile_; }
  // How long, in seconds, the site asked to wait before the next request
  // with the 429 or 503 that the last request failed with (its Retry-After,
  // as a number of seconds or as an HTTP-date); -1 when it asked nothing
  // (or nothing that reads as a wait, or with another outcome).
  qint64 AttesaChiesta() const { return attesa_; }

  // Sends the request (the program always passes "GET") and returns at once.
  // A request still in flight is cancelled first.
  void CallHTTP(const QString& url, const QString& method);
  // Cancels the request in flight: its transfer ends at once, even in the
  // middle of a reply that trickles in; no signal follows, sData is untouched.
  void CancelHttp();

  // Whether a redirect from the request's address `from` to `to` is followed:
  // the same host, over https (on its usual port or the request's), or with
  // the request's own scheme and port.
  static bool RedirectAmmesso(const QUrl& from, const QUrl& to);
  // An HTTP status as a row says it: "HTTP 503 (servizio non disponibile)".
  static QString StatoDetto(int status);
  // Whether a request that failed with this status may pass when asked again.
  static bool StatoRipetibile(int status);
  // The wait a Retry-After header asks for, in seconds: its number, or its
  // HTTP-date less the reply's Date (the site's own clock), or less `ora`
  // without one; 0 for a time gone by; -1 when it reads as neither.
  static qint64 AttesaChiesta(const QByteArray& retryAfter, const QByteArray& date, const QDateTime& ora);
  // A body as text (see the file comment).
  static QString Decodifica(const QByteArray& body, const QString& contentType);

  // The TLS library of the libcurl loaded.
  enum class Tls { OpenSsl, GnuTls, Altra };
  // Why a certificate is not trusted, in Italian: "certificato del sito non
  // attendibile: autofirmato" (or "emesso da un'autorità non riconosciuta",
  // "scaduto", "non ancora valido", "revocato", "rilasciato per un altro
  // sito", ...), from what libcurl reports: the result of the verification
  // (an X509_V_ERR code with OpenSSL, the status bits with GnuTLS), its error
  // text, and whether the server sent one certificate signed by itself.
  static QString MotivoCertificato(Tls tls, long verifica, const QString& dettaglio, bool autofirmato);

 signals:
  void ContentReceived(const QString& body);
  void ErrorReceived(int code, const QString& message);

 private:
  // One request, shared by the owner's thread and the worker that carries it out.
  struct Trasferimento;
  // What the worker made of a request.
  struct EsitoRichiesta {
    int codice = 0;         // the error's number, 0 for a reply
    QString errore;       // why it failed, empty for a reply
    int statoHttp = 0;       // the HTTP status of the last reply, 0 without one
    QString corpo;         // the decoded, trimmed body of a reply
    bool transitorio = false;  // a quick failure that may pass (see Transitorio())
    bool irraggiungibile = false;  // the site not reached at all (see Irraggiungibile())
    qint64 attesa = -1;        // the wait the site asked for (see AttesaChiesta())
  };
  static EsitoRichiesta Esegui(Trasferimento& t);
  // The outcome of the request `request`, back on the owner's thread.
  void zFinished(quint64 request, const EsitoRichiesta& esito);
  void zError(int code, const QString& message);
  void Detach();

  std::shared_ptr<Trasferimento> corrente_;
  Stato stato_ = Stato::Inattivo;
  int status_ = 0;
  QString errore_;
  bool transitorio_ = false;
  bool irraggiungibile_ = false;
  qint64 attesa_ = -1;
  // Raised by every request and cancellation: an outcome of an earlier one is dropped.
  quint64 request_ = 0;
};
