// The download's HTTP client over QNetworkAccessManager.
#include "ClsHttp.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "Log.h"

namespace {

// The body as Windows-1252; Latin-1 (which differs only in the bytes 0x80 to
// 0x9F) where Qt knows no Windows-1252.
QString FromCp1252(const QByteArray& body) {
  QStringDecoder cp1252("windows-1252");
  return cp1252.isValid() ? cp1252.decode(body) : QString::fromLatin1(body);
}

// Labels that mean Windows-1252 on the web (Latin-1 and ASCII included).
bool IsCp1252Label(const QString& name) {
  static const QStringList names{QStringLiteral("windows-1252"), QStringLiteral("cp1252"),
                                 QStringLiteral("x-cp1252"),     QStringLiteral("iso-8859-1"),
                                 QStringLiteral("iso8859-1"),    QStringLiteral("iso_8859-1"),
                                 QStringLiteral("latin1"),       QStringLiteral("l1"),
                                 QStringLiteral("us-ascii"),     QStringLiteral("ascii"),
                                 QStringLiteral("cp819"),        QStringLiteral("ibm819"),
                                 QStringLiteral("csisolatin1"),  QStringLiteral("iso-ir-100")};
  return names.contains(name, Qt::CaseInsensitive);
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
    case QNetworkReply::TooManyRedirectsError: return QStringLiteral("troppi reindirizzamenti");
    default: return QStringLiteral("errore di rete: ") + qtText;
  }
}

}  // namespace

QString ClsHttp::Decodifica(const QByteArray& body, const QString& contentType) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(body);
  if (!utf8.hasError()) return text;
  static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([A-Za-z0-9._:-]+)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString label = charset.match(contentType).captured(1);
  if (!label.isEmpty() && !IsCp1252Label(label) && label.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0 &&
      label.compare(QLatin1String("utf8"), Qt::CaseInsensitive) != 0) {
    QStringDecoder named(label.toLatin1().constData());
    if (named.isValid()) return named.decode(body);
  }
  return FromCp1252(body);
}

bool ClsHttp::RedirectAmmesso(const QUrl& from, const QUrl& to) {
  if (!to.isValid() || to.host().isEmpty() || to.host().compare(from.host(), Qt::CaseInsensitive) != 0) return false;
  const QString scheme = to.scheme().toLower();
  const QString origin = from.scheme().toLower();
  if (scheme == QLatin1String("https")) {
    const int port = to.port(443);
    return port == 443 || (origin == scheme && port == from.port(443));
  }
  return scheme == origin && to.port() == from.port();
}

ClsHttp::ClsHttp(QObject* parent)
    : QObject(parent), nam_(new QNetworkAccessManager(this)), timeout_(new QTimer(this)) {
  decoder_.setMaxThreadCount(1);
  timeout_->setSingleShot(true);
  connect(timeout_, &QTimer::timeout, this, [this] {
    if (!reply_) return;
    timedOut_ = true;
    Abort(reply_);
  });
}

ClsHttp::~ClsHttp() {
  Detach();
  ++request_;
  decoder_.waitForDone();
}

void ClsHttp::Detach() {
  timeout_->stop();
  body_ = QByteArray();
  if (reply_) {
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
}

void ClsHttp::Abort(QNetworkReply* reply) {
  if (reply == reply_) reply->abort();  // finishes the reply, handled by zContentReceived
}

void ClsHttp::CallHTTP(const QString& url, const QString& method) {
  Log::Write(QStringLiteral("ClsHttp.CallHTTP - ") + url);
  Detach();
  ++request_;
  timedOut_ = false;
  tooBig_ = false;
  refusedRedirect_.clear();
  status_ = 0;
  errore_.clear();
  stato_ = Stato::InCorso;

  QNetworkRequest request{QUrl(url)};
  origin_ = request.url();
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(5);
  // The body as sent, so that its length can be checked against Content-Length.
  request.setRawHeader("Accept-Encoding", "identity");
  QNetworkReply* r = nam_->sendCustomRequest(request, method.toLatin1());
  reply_ = r;
  connect(r, &QNetworkReply::finished, this, [this, r] { zContentReceived(r); });
  connect(r, &QNetworkReply::redirected, this, [this, r](const QUrl& to) {
    const QUrl target = origin_.resolved(to);
    if (RedirectAmmesso(origin_, target)) {
      body_ = QByteArray();  // only the last response's body counts
      emit r->redirectAllowed();
      return;
    }
    refusedRedirect_ = target;
    Abort(r);
  });
  auto tooBig = [this, r](qint64 bytes) {
    if (bytes <= MaxBytes || tooBig_) return;
    tooBig_ = true;
    Abort(r);
  };
  connect(r, &QNetworkReply::metaDataChanged, this, [this, r, tooBig] {
    const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid()) return;
    tooBig(length.toLongLong());
    // Room for the announced body at once: it then grows without being moved.
    if (!tooBig_ && length.toLongLong() > 0) body_.reserve(length.toLongLong());
  });
  connect(r, &QNetworkReply::downloadProgress, this, [tooBig](qint64 received, qint64) { tooBig(received); });
  connect(r, &QNetworkReply::readyRead, this, [this, r, tooBig] {
    if (r != reply_ || tooBig_) return;
    if (!Accumula(r, &body_)) tooBig(MaxBytes + 1);
  });
  timeout_->start(static_cast<int>(std::clamp<qint64>(TimeOutSeconds, 1, 24 * 3600) * 1000));
}

void ClsHttp::CancelHttp() {
  Detach();
  ++request_;
  if (stato_ == Stato::InCorso) stato_ = Stato::Inattivo;
}

bool ClsHttp::Accumula(QNetworkReply* r, QByteArray* into) const {
  const qint64 available = r->bytesAvailable();
  if (available <= 0) return true;
  const qint64 size = into->size();
  if (size + available > MaxBytes) return false;
  into->resize(size + available);
  const qint64 read = r->read(into->data() + size, available);
  into->resize(size + std::max<qint64>(read, 0));
  return true;
}

void ClsHttp::zContentReceived(QNetworkReply* r) {
  if (r != reply_) return;
  QByteArray raw = std::exchange(body_, QByteArray());
  timeout_->stop();
  reply_ = nullptr;
  r->deleteLater();
  status_ = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (timedOut_) {
    zError(QNetworkReply::TimeoutError, QStringLiteral("tempo scaduto dopo %1 s").arg(TimeOutSeconds));
    return;
  }
  const QString cap = QStringLiteral("pagina troppo grande (oltre %1 MB)").arg(MaxBytes / (1024 * 1024));
  if (tooBig_) {
    zError(QNetworkReply::UnknownContentError, cap);
    return;
  }
  if (!refusedRedirect_.isEmpty()) {
    zError(QNetworkReply::InsecureRedirectError,
           QStringLiteral("reindirizzamento non ammesso verso %1")
               .arg(refusedRedirect_.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    return;
  }
  if (status_ == 0) {
    zError(r->error(), NetworkError(r->error(), r->errorString()));
    return;
  }
  if (status_ < 200 || status_ > 299) {
    const QString reason = r->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    zError(status_, QStringLiteral("HTTP %1%2").arg(status_).arg(reason.isEmpty() ? QString() : u' ' + reason));
    return;
  }
  if (!Accumula(r, &raw)) {
    zError(QNetworkReply::UnknownContentError, cap);
    return;
  }
  // A transfer cut short is no page, whatever part of it arrived.
  const QVariant length = r->header(QNetworkRequest::ContentLengthHeader);
  const QByteArray encoding = r->rawHeader("Content-Encoding").trimmed().toLower();
  if (length.isValid() && (encoding.isEmpty() || encoding == "identity") && raw.size() < length.toLongLong()) {
    zError(QNetworkReply::RemoteHostClosedError, QStringLiteral("trasferimento incompleto (ricevuti %1 byte su %2)")
                                                     .arg(raw.size())
                                                     .arg(length.toLongLong()));
    return;
  }
  if (r->error() != QNetworkReply::NoError) {
    zError(r->error(), QStringLiteral("trasferimento interrotto: ") + NetworkError(r->error(), r->errorString()));
    return;
  }
  Log::Write(QStringLiteral("ClsHttp.zContentReceivedMac - INI"));
  const QString type = r->header(QNetworkRequest::ContentTypeHeader).toString();
  // The body goes to the worker whole, and is freed there.
  decoder_.start([this, request = request_, raw = std::move(raw), type] {
    const QString body = Decodifica(raw, type).trimmed();
    QMetaObject::invokeMethod(this, [this, request, body] { zDecoded(request, body); }, Qt::QueuedConnection);
  });
}

void ClsHttp::zDecoded(quint64 request, const QString& body) {
  if (request != request_ || stato_ != Stato::InCorso) return;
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
