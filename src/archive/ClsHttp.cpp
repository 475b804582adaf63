// The download window's HTTP client over QNetworkAccessManager.
#include "ClsHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include "Log.h"

namespace {

// The body as text, by the charset the reply names; UTF-8 otherwise.
QString Decode(const QByteArray& body, const QString& contentType) {
  static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const auto m = charset.match(contentType);
  if (m.hasMatch()) {
    QStringDecoder decoder(m.captured(1).toLatin1().constData());
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

// A connection error in a few Italian words, Qt's own text for the rare ones.
QString NetworkError(QNetworkReply::NetworkError e, const QString& qtText) {
  switch (e) {
    case QNetworkReply::ConnectionRefusedError: return QStringLiteral("connessione rifiutata");
    case QNetworkReply::RemoteHostClosedError: return QStringLiteral("connessione chiusa dal server");
    case QNetworkReply::HostNotFoundError: return QStringLiteral("server non trovato");
    case QNetworkReply::TimeoutError: return QStringLiteral("tempo scaduto");
    case QNetworkReply::SslHandshakeFailedError: return QStringLiteral("connessione sicura non riuscita");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return QStringLiteral("rete non disponibile");
    default: return QStringLiteral("errore di rete: ") + qtText;
  }
}

}  // namespace

ClsHttp::ClsHttp(QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)), timeout_(new QTimer(this)) {
  timeout_->setSingleShot(true);
  connect(timeout_, &QTimer::timeout, this, [this] {
    if (!reply_) return;
    timedOut_ = true;
    reply_->abort();  // finishes the reply, handled as a time-out
  });
}

ClsHttp::~ClsHttp() { Detach(); }

void ClsHttp::Detach() {
  timeout_->stop();
  if (reply_) {
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
}

void ClsHttp::CallHTTP(const QString& url, const QString& method) {
  Log::Write(QStringLiteral("ClsHttp.CallHTTP - ") + url);
  Detach();
  timedOut_ = false;
  status_ = 0;
  errore_.clear();
  stato_ = Stato::InCorso;

  QNetworkRequest request{QUrl(url)};
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* r = nam_->sendCustomRequest(request, method.toLatin1());
  reply_ = r;
  connect(r, &QNetworkReply::finished, this, [this, r] { zContentReceived(r); });
  timeout_->start(static_cast<int>(std::clamp<qint64>(TimeOutSeconds, 1, 24 * 3600) * 1000));
}

void ClsHttp::CancelHttp() {
  Detach();
  if (stato_ == Stato::InCorso) stato_ = Stato::Inattivo;
}

void ClsHttp::zContentReceived(QNetworkReply* r) {
  if (r != reply_) return;
  timeout_->stop();
  reply_ = nullptr;
  r->deleteLater();
  status_ = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (timedOut_) {
    zError(QNetworkReply::TimeoutError, QStringLiteral("tempo scaduto dopo %1 s").arg(TimeOutSeconds));
    return;
  }
  if (r->error() != QNetworkReply::NoError && status_ == 0) {
    zError(r->error(), NetworkError(r->error(), r->errorString()));
    return;
  }
  if (status_ < 200 || status_ > 299) {
    const QString reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    zError(status_, QStringLiteral("HTTP %1%2").arg(status_).arg(reason.isEmpty() ? QString() : u' ' + reason));
    return;
  }
  Log::Write(QStringLiteral("ClsHttp.zContentReceivedMac - INI"));
  const QString body =
      Decode(r->readAll(), r->header(QNetworkRequest::ContentTypeHeader).toString()).trimmed();
  if (body.isEmpty()) {
    zError(status_, QStringLiteral("risposta vuota (HTTP %1)").arg(status_));
    return;
  }
  sData = body;
  stato_ = Stato::Ricevuto;
  Log::Write(QStringLiteral("ClsHttp.zContentReceivedMac - END"));
  emit ContentReceived(sData);
}

void ClsHttp::zError(int code, const QString& message) {
  Log::Write(QStringLiteral("ClsHttp.zErrorMac - Err: %1 - %2").arg(code).arg(message));
  stato_ = Stato::Errore;
  errore_ = message;
  emit ErrorReceived(code, message);
}
