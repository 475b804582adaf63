// The download's HTTP client over libcurl.
#include "ClsHttp.h"

#include <QLibrary>
#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>
#include <QStringDecoder>
#include <QThreadPool>

#include <curl/curl.h>
#include <errno.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <type_traits>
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


namespace {

// The threads that carry out the requests of every client; a request that is
// cancelled ends at once, so none of them is waited for long.
QThreadPool& Workers() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(16);
    return p;
  }();
  return *pool;
}

// libcurl, loaded at the first request rather than with the program: linked
// in, it and what it brings along (TLS, Kerberos, LDAP, PKCS#11 and their
// set-up) would add about 20 ms to every start, for a download most starts
// never make. Either flavour Debian ships serves (OpenSSL's, then GnuTLS's);
// QUINTORA_LIBCURL names another file to load in their place. The functions
// the client calls, with libcurl's own types.
struct Curl {
  QString motivo;  // why it could not be loaded ("" when it was)
  ClsHttp::Tls tls = ClsHttp::Tls::Altra;
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_multi_init) multi_init = nullptr;
  decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
  decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
  decltype(&curl_multi_perform) multi_perform = nullptr;
  decltype(&curl_multi_poll) multi_poll = nullptr;
  decltype(&curl_multi_wakeup) multi_wakeup = nullptr;
  decltype(&curl_multi_info_read) multi_info_read = nullptr;
  decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
  decltype(&curl_version_info) version_info = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  bool Pronta() const { return motivo.isEmpty(); }
};

const QString kSenzaLibcurl = QStringLiteral("libreria di rete (libcurl) non disponibile");

// The files tried, in order.
QStringList LibcurlFiles() {
  const QString chosen = qEnvironmentVariable("QUINTORA_LIBCURL");
  if (!chosen.isEmpty()) return {chosen};
  return {QStringLiteral("libcurl.so.4"), QStringLiteral("libcurl-gnutls.so.4")};
}

// Loaded and set up once, by the first request, on its worker; it stays for
// the process's life.
const Curl& Libcurl() {
  static const Curl curl = [] {
    Curl c;
    static QLibrary library;
    QStringList tried;
    for (const QString& file : LibcurlFiles()) {
      library.setFileName(file);
      library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
      if (library.load()) break;
      tried << library.errorString();
    }
    if (!library.isLoaded()) {
      // The system's own words go to the debug log only.
      c.motivo = kSenzaLibcurl;
      Log::Write("ClsHttp - " + c.motivo + ": " + tried.join(QStringLiteral("; ")));
      return c;
    }
    QString missing;
    auto take = [&missing](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
      if (!slot && missing.isEmpty()) missing = QString::fromLatin1(name);
    };
    take(c.global_init, "curl_global_init");
    take(c.easy_init, "curl_easy_init");
    take(c.easy_setopt, "curl_easy_setopt");
    take(c.easy_getinfo, "curl_easy_getinfo");
    take(c.easy_cleanup, "curl_easy_cleanup");
    take(c.multi_init, "curl_multi_init");
    take(c.multi_add_handle, "curl_multi_add_handle");
    take(c.multi_remove_handle, "curl_multi_remove_handle");
    take(c.multi_perform, "curl_multi_perform");
    take(c.multi_poll, "curl_multi_poll");
    take(c.multi_wakeup, "curl_multi_wakeup");
    take(c.multi_info_read, "curl_multi_info_read");
    take(c.multi_cleanup, "curl_multi_cleanup");
    take(c.version_info, "curl_version_info");
    take(c.slist_append, "curl_slist_append");
    take(c.slist_free_all, "curl_slist_free_all");
    if (!missing.isEmpty()) {
      c.motivo = QStringLiteral("libreria di rete (libcurl) troppo vecchia");
      Log::Write("ClsHttp - " + c.motivo + ": manca " + missing + " in " + library.fileName());
    } else if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      c.motivo = QStringLiteral("libreria di rete (libcurl) non inizializzata");
      Log::Write("ClsHttp - " + c.motivo);
    } else {
      const curl_version_info_data* v = c.version_info(CURLVERSION_NOW);
      const QString ssl = v && v->ssl_version ? QString::fromLatin1(v->ssl_version) : QString();
      if (ssl.startsWith(QLatin1String("OpenSSL"), Qt::CaseInsensitive)) c.tls = ClsHttp::Tls::OpenSsl;
      else if (ssl.startsWith(QLatin1String("GnuTLS"), Qt::CaseInsensitive)) c.tls = ClsHttp::Tls::GnuTls;
      Log::Write(QStringLiteral("ClsHttp - %1 (%2)").arg(library.fileName(), ssl));
    }
    return c;
  }();
  return curl;
}

// A failed transfer in a few Italian words.
QString NetworkError(CURLcode code, long osErrno, const QString& detail) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
      return osErrno == ECONNREFUSED ? QStringLiteral("connessione rifiutata") : QStringLiteral("server non raggiungibile");
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("server non trovato");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("proxy non trovato");
    case CURLE_GOT_NOTHING: return QStringLiteral("nessuna risposta dal server");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return QStringLiteral("connessione sicura non riuscita");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      if (osErrno == ECONNRESET) return QStringLiteral("connessione interrotta bruscamente dal server");
      if (detail.contains(QLatin1String("chunk"), Qt::CaseInsensitive))
        return QStringLiteral("risposta a blocchi non valida");
      return code == CURLE_RECV_ERROR ? QStringLiteral("errore di ricezione") : QStringLiteral("errore di invio");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("risposta del server non valida");
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("indirizzo non valido");
    default:
      return QStringLiteral("errore di rete (codice %1)").arg(int(code));
  }
}

// Whether the only certificate the server sent is signed by itself (as
// CURLINFO_CERTINFO gives it: "Subject:..." and "Issuer:..." lines).
bool SelfSigned(const curl_certinfo* info) {
  if (!info || info->num_of_certs != 1) return false;
  QByteArray subject, issuer;
  for (const curl_slist* l = info->certinfo[0]; l; l = l->next) {
    const QByteArray line(l->data);
    if (line.startsWith("Subject:")) subject = line.mid(8).trimmed();
    if (line.startsWith("Issuer:")) issuer = line.mid(7).trimmed();
  }
  return !subject.isEmpty() && subject == issuer;
}

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct ClsHttp::Trasferimento {
  // Set by the owner before the worker starts.
  QString url;
  QString method;
  qint64 timeoutSeconds = 30;
  qint64 maxBytes = kMaxBytes;
  bool senzaCache = false;
  // Shared with the owner's thread, under the lock: the owner (cleared when
  // it cancels or goes) and the transfer's handle, so that a cancellation
  // wakes the worker at once.
  std::mutex lock;
  ClsHttp* owner = nullptr;
  CURLM* multi = nullptr;
  std::atomic<bool> cancelled{false};

  void Cancel() {
    std::lock_guard<std::mutex> hold(lock);
    owner = nullptr;
    cancelled = true;
    if (multi) Libcurl().multi_wakeup(multi);
  }
};

namespace {

// One response as the callbacks collect it.
struct Response {
  qint64 maxBytes = 0;
  QByteArray body;
  QString reason;            // of the status line
  QByteArray location;       // the Location header
  QByteArray retryAfter;     // the Retry-After header
  QByteArray date;           // the Date header
  qint64 contentLength = -1; // as announced
  bool tooBig = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Response*>(user);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
  if (line.startsWith("HTTP/")) {
    // A new response (after a 1xx, or a proxy's): only the last one counts.
    const QList<QByteArray> parts = line.split(' ');
    r->reason = QString::fromLatin1(line.mid(parts.value(0).size() + parts.value(1).size() + 2).trimmed());
    r->location.clear();
    r->retryAfter.clear();
    r->date.clear();
    r->contentLength = -1;
    r->body.clear();
    return n;
  }
  const qsizetype colon = line.indexOf(':');
  if (colon <= 0) return n;
  const QByteArray name = line.left(colon).trimmed().toLower();
  const QByteArray value = line.mid(colon + 1).trimmed();
  if (name == "location") r->location = value;
  if (name == "retry-after") r->retryAfter = value;
  if (name == "date") r->date = value;
  if (name == "content-length") {
    bool ok = false;
    r->contentLength = value.toLongLong(&ok);
    if (!ok) r->contentLength = -1;
    if (r->contentLength > r->maxBytes) {
      r->tooBig = true;
      return 0;  // ends the transfer
    }
    if (r->contentLength > 0) r->body.reserve(r->contentLength);
  }
  return n;
}

// libcurl asks it while a transfer goes on, even while nothing arrives: a
// cancelled request ends there, in the middle of a reply that trickles in.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* r = static_cast<Response*>(user);
  const size_t n = size * count;
  if (r->body.size() + qint64(n) > r->maxBytes) {
    r->tooBig = true;
    return 0;  // ends the transfer
  }
  r->body.append(data, qsizetype(n));
  return n;
}

}  // namespace

ClsHttp::EsitoRichiesta ClsHttp::Esegui(Trasferimento& t) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(std::clamp<qint64>(t.timeoutSeconds, 1, 24 * 3600));
  const QUrl origin(t.url);
  QUrl current = origin;
  const QString tooBig = QStringLiteral("pagina troppo grande (oltre %1 MB)").arg(t.maxBytes / (1024 * 1024));
  const QString timedOut = QStringLiteral("tempo scaduto dopo %1 s").arg(t.timeoutSeconds);
  EsitoRichiesta out;
  const Curl& curl = Libcurl();
  if (!curl.Pronta()) {
    out.codice = CURLE_FAILED_INIT;
    out.errore = curl.motivo;
    return out;
  }
  for (int hop = 0;; ++hop) {
    Response r;
    r.maxBytes = t.maxBytes;
    char detail[CURL_ERROR_SIZE] = {0};
    const qint64 left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      out.codice = CURLE_OPERATION_TIMEDOUT;
      out.errore = timedOut;
      return out;
    }
    CURL* easy = curl.easy_init();
    CURLM* multi = curl.multi_init();
    const QByteArray url = current.toEncoded();
    const QByteArray method = t.method.toLatin1();
    curl.easy_setopt(easy, CURLOPT_URL, url.constData());
    if (method != "GET") curl.easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // GnuTLS's verification does not tell a certificate signed by itself
    // from one of an unknown authority: the certificate says it.
    if (curl.tls == Tls::GnuTls) curl.easy_setopt(easy, CURLOPT_CERTINFO, 1L);
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(left));
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(left));
    curl.easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, detail);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &r);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &r);
    curl.easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl.easy_setopt(easy, CURLOPT_XFERINFODATA, &t.cancelled);
    // No cache on the way may answer in the site's place (HTTP/1.1 caches
    // heed the first header, HTTP/1.0 ones the second).
    curl_slist* headers = nullptr;
    if (t.senzaCache) {
      headers = curl.slist_append(nullptr, "Cache-Control: no-cache");
      curl_slist* both = headers ? curl.slist_append(headers, "Pragma: no-cache") : nullptr;
      if (!both) {
        if (headers) curl.slist_free_all(headers);
        curl.easy_cleanup(easy);
        curl.multi_cleanup(multi);
        out.codice = CURLE_OUT_OF_MEMORY;
        out.errore = QStringLiteral("memoria esaurita");
        return out;
      }
      curl.easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    curl.multi_add_handle(multi, easy);
    {
      std::lock_guard<std::mutex> hold(t.lock);
      t.multi = multi;
    }
    CURLcode code = CURLE_OK;
    int running = 1;
    while (!t.cancelled) {
      curl.multi_perform(multi, &running);
      if (!running) break;
      curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    int queued = 0;
    while (CURLMsg* m = curl.multi_info_read(multi, &queued))
      if (m->msg == CURLMSG_DONE) code = m->data.result;
    long status = 0, osErrno = 0, verify = 0;
    curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl.easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    curl.easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
    curl_certinfo* certificates = nullptr;
    if (code == CURLE_PEER_FAILED_VERIFICATION && curl.tls == Tls::GnuTls)
      curl.easy_getinfo(easy, CURLINFO_CERTINFO, &certificates);
    const bool selfSigned = SelfSigned(certificates);
    char* type = nullptr;
    curl.easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
    const QString contentType = type ? QString::fromLatin1(type) : QString();
    {
      std::lock_guard<std::mutex> hold(t.lock);
      t.multi = nullptr;
    }
    curl.multi_remove_handle(multi, easy);
    curl.easy_cleanup(easy);
    curl.multi_cleanup(multi);
    if (headers) curl.slist_free_all(headers);
    if (t.cancelled) return out;

    out.statoHttp = int(status);
    if (r.tooBig) {
      out.codice = CURLE_FILESIZE_EXCEEDED;
      out.errore = tooBig;
      return out;
    }
    // A network error first, whatever status came before it.
    if (code != CURLE_OK) {
      out.codice = code;
      out.transitorio = code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR || code == CURLE_GOT_NOTHING ||
                        code == CURLE_PARTIAL_FILE || code == CURLE_WEIRD_SERVER_REPLY;
      out.irraggiungibile =
          code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY;
      if (code == CURLE_OPERATION_TIMEDOUT) {
        out.errore = timedOut;
      } else if (code == CURLE_PARTIAL_FILE) {
        out.errore = r.contentLength >= 0 ? QStringLiteral("trasferimento incompleto (ricevuti %1 byte su %2)")
                                                .arg(r.body.size())
                                                .arg(r.contentLength)
                                          : QStringLiteral("trasferimento incompleto (ricevuti %1 byte)").arg(r.body.size());
      } else if (code == CURLE_PEER_FAILED_VERIFICATION) {
        out.errore = MotivoCertificato(curl.tls, verify, QString::fromUtf8(detail), selfSigned);
        Log::Write(QStringLiteral("ClsHttp - %1 (%2, %3)").arg(out.errore, QString::fromUtf8(detail)).arg(verify));
      } else {
        out.errore = NetworkError(code, osErrno, QString::fromUtf8(detail));
        if (status >= 200 && status <= 299 && (code == CURLE_RECV_ERROR || code == CURLE_SEND_ERROR))
          out.errore = QStringLiteral("trasferimento interrotto: ") + out.errore;
      }
      return out;
    }
    if (IsRedirect(status) && !r.location.isEmpty()) {
      const QUrl target = current.resolved(QUrl::fromEncoded(r.location));
      if (!RedirectAmmesso(origin, target)) {
        out.codice = CURLE_TOO_MANY_REDIRECTS;
        out.errore = QStringLiteral("reindirizzamento non ammesso verso %1")
                         .arg(target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        return out;
      }
      if (hop >= 5) {
        out.codice = CURLE_TOO_MANY_REDIRECTS;
        out.errore = QStringLiteral("troppi reindirizzamenti");
        return out;
      }
      current = target;
      continue;
    }
    if (status < 200 || status > 299) {
      out.codice = int(status);
      out.transitorio = StatoRipetibile(int(status));
      // (A wait asked with another status is not a site's word on when to come back.)
      if (status == 429 || status == 503)
        out.attesa = AttesaChiesta(r.retryAfter, r.date, QDateTime::currentDateTimeUtc());
      out.errore = StatoDetto(int(status));
      // (The server's own words, in its language, go to the debug log only.)
      if (!r.reason.isEmpty()) Log::Write(QStringLiteral("ClsHttp - HTTP %1 %2").arg(status).arg(r.reason));
      return out;
    }
    out.corpo = Decodifica(r.body, contentType).trimmed();
    return out;
  }
}

bool ClsHttp::StatoRipetibile(int status) {
  // The statuses curl's --retry asks again: a request the server did not
  // wait for, one too many, and a server or a gateway in trouble for a moment.
  switch (status) {
    case 408:
    case 429:
    case 500:
    case 502:
    case 503:
    case 504: return true;
    default: return false;
  }
}

namespace {

// An HTTP-date in any of its three forms ("Sun, 06 Nov 1994 08:49:37 GMT",
// "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"), in UTC;
// invalid when it is none of them. (Read by hand: a parse of the whole
// would take it for a local time, which an hour of the change to summer
// time lacks.)
QDateTime DataHttp(const QByteArray& text) {
  static const QRegularExpression forms[] = {
      QRegularExpression(QStringLiteral("^[A-Za-z]{3}, (?<d>\\d{2}) (?<m>[A-Za-z]{3}) (?<y>\\d{4}) "
                                        "(?<t>\\d{2}:\\d{2}:\\d{2}) GMT$")),
      QRegularExpression(QStringLiteral("^[A-Za-z]+, (?<d>\\d{2})-(?<m>[A-Za-z]{3})-(?<y>\\d{2}) "
                                        "(?<t>\\d{2}:\\d{2}:\\d{2}) GMT$")),
      QRegularExpression(QStringLiteral("^[A-Za-z]{3} (?<m>[A-Za-z]{3}) (?<d>\\d{1,2}) (?<t>\\d{2}:\\d{2}:\\d{2}) "
                                        "(?<y>\\d{4})$"))};
  static const QStringList months{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const QString t = QString::fromLatin1(text).simplified();
  for (const QRegularExpression& form : forms) {
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch()) continue;
    int year = m.captured(u"y").toInt();
    // A two-digit year (of the obsolete form) is one of 1970 to 2069.
    if (year < 100) year += year < 70 ? 2000 : 1900;
    const QDate day(year, int(months.indexOf(m.captured(u"m"))) + 1, m.captured(u"d").toInt());
    const QTime time = QTime::fromString(m.captured(u"t"), QStringLiteral("HH:mm:ss"));
    if (day.isValid() && time.isValid()) return QDateTime(day, time, QTimeZone::utc());
  }
  return {};
}

}  // namespace

qint64 ClsHttp::AttesaChiesta(const QByteArray& retryAfter, const QByteArray& date, const QDateTime& ora) {
  const QByteArray value = retryAfter.trimmed();
  if (value.isEmpty()) return -1;
  if (std::all_of(value.cbegin(), value.cend(), [](char c) { return c >= '0' && c <= '9'; })) {
    // (Any number of digits: a wait longer than a year is as good as forever.)
    constexpr qint64 kAnno = 366ll * 24 * 3600;
    return value.size() > 9 ? kAnno : std::min<qint64>(value.toLongLong(), kAnno);
  }
  const QDateTime quando = DataHttp(value);
  if (!quando.isValid()) return -1;
  // From the site's own clock, when it gives it: a wrong clock on either
  // side changes nothing of how long the site asks to wait.
  const QDateTime adesso = DataHttp(date);
  const qint64 secondi = (adesso.isValid() ? adesso : ora).secsTo(quando);
  return std::max<qint64>(0, secondi);
}

QString ClsHttp::StatoDetto(int status) {
  // The statuses a site or a cache in front of it gives for a page, in the
  // player's words; the others by their class.
  const char* detto = nullptr;
  switch (status) {
    case 400: detto = "richiesta non valida"; break;
    case 401: detto = "accesso riservato"; break;
    case 403: detto = "accesso negato"; break;
    case 404: detto = "pagina non trovata"; break;
    case 408: detto = "il server non ha atteso la richiesta"; break;
    case 410: detto = "pagina tolta dal sito"; break;
    case 429: detto = "troppe richieste"; break;
    case 500: detto = "errore interno del server"; break;
    case 501: detto = "richiesta non gestita dal server"; break;
    case 502: detto = "risposta non valida da un server intermedio"; break;
    case 503: detto = "servizio non disponibile"; break;
    case 504: detto = "nessuna risposta in tempo a un server intermedio"; break;
    default:
      if (status >= 500 && status <= 599) detto = "errore del server";
      else if (status >= 400 && status <= 499) detto = "richiesta rifiutata dal server";
      else if (status >= 300 && status <= 399) detto = "reindirizzamento senza destinazione";
      else detto = "risposta inattesa";
      break;
  }
  return QStringLiteral("HTTP %1 (%2)").arg(status).arg(QString::fromUtf8(detto));
}

QString ClsHttp::MotivoCertificato(Tls tls, long verifica, const QString& dettaglio, bool autofirmato) {
  const QString untrusted = QStringLiteral("certificato del sito non attendibile");
  auto because = [&untrusted](const char* reason) { return untrusted + QStringLiteral(": ") + QString::fromUtf8(reason); };
  // libcurl's own check of the name, made once the chain is trusted.
  const bool otherName = dettaglio.contains(QLatin1String("does not match target host"), Qt::CaseInsensitive) ||
                         dettaglio.contains(QLatin1String("matches target host name"), Qt::CaseInsensitive);
  if (tls == Tls::OpenSsl) {
    switch (verifica) {  // X509_V_ERR_...
      case 18:           // DEPTH_ZERO_SELF_SIGNED_CERT
      case 19:           // SELF_SIGNED_CERT_IN_CHAIN
        return because("autofirmato");
      case 2:   // UNABLE_TO_GET_ISSUER_CERT
      case 20:  // UNABLE_TO_GET_ISSUER_CERT_LOCALLY
      case 21:  // UNABLE_TO_VERIFY_LEAF_SIGNATURE
      case 24:  // INVALID_CA
        return because("emesso da un'autorità non riconosciuta");
      case 10: return because("scaduto");           // CERT_HAS_EXPIRED
      case 9: return because("non ancora valido");  // CERT_NOT_YET_VALID
      case 23: return because("revocato");          // CERT_REVOKED
      case 62: return because("rilasciato per un altro sito");  // HOSTNAME_MISMATCH
      case 7:                                                   // CERT_SIGNATURE_FAILURE
        return because("firma non valida");
      default: break;
    }
  } else if (tls == Tls::GnuTls) {
    // gnutls_certificate_status_t
    constexpr long kRevoked = 1 << 5, kSignerNotFound = 1 << 6, kSignerNotCa = 1 << 7, kInsecure = 1 << 8,
                   kNotActivated = 1 << 9, kExpired = 1 << 10, kSignatureFailure = 1 << 11,
                   kUnexpectedOwner = 1 << 14;
    if (verifica & (kSignerNotFound | kSignerNotCa))
      return because(autofirmato ? "autofirmato" : "emesso da un'autorità non riconosciuta");
    if (verifica & kExpired) return because("scaduto");
    if (verifica & kNotActivated) return because("non ancora valido");
    if (verifica & kRevoked) return because("revocato");
    if (verifica & kUnexpectedOwner) return because("rilasciato per un altro sito");
    if (verifica & kInsecure) return because("firmato con un algoritmo non sicuro");
    if (verifica & kSignatureFailure) return because("firma non valida");
  }
  if (otherName) return because("rilasciato per un altro sito");
  if (autofirmato) return because("autofirmato");
  return untrusted;
}

ClsHttp::ClsHttp(QObject* parent) : QObject(parent) {}

ClsHttp::~ClsHttp() { Detach(); }

void ClsHttp::Detach() {
  if (corrente_) corrente_->Cancel();
  corrente_.reset();
}

void ClsHttp::CallHTTP(const QString& url, const QString& method) {
  Log::Write(QStringLiteral("ClsHttp.CallHTTP - ") + url);
  Detach();
  const quint64 request = ++request_;
  status_ = 0;
  errore_.clear();
  transitorio_ = false;
  irraggiungibile_ = false;
  attesa_ = -1;
  stato_ = Stato::InCorso;
  auto t = std::make_shared<Trasferimento>();
  t->url = url;
  t->method = method;
  t->timeoutSeconds = TimeOutSeconds;
  t->maxBytes = MaxBytes;
  t->senzaCache = SenzaCache;
  t->owner = this;
  corrente_ = t;
  Workers().start([t, request] {
    const EsitoRichiesta esito = Esegui(*t);
    std::lock_guard<std::mutex> hold(t->lock);
    // The owner is alive while it is named here: it clears it, under the lock, before it goes.
    if (ClsHttp* owner = t->owner)
      QMetaObject::invokeMethod(owner, [owner, request, esito] { owner->zFinished(request, esito); },
                                Qt::QueuedConnection);
  });
}

void ClsHttp::CancelHttp() {
  Detach();
  ++request_;
  if (stato_ == Stato::InCorso) stato_ = Stato::Inattivo;
}

void ClsHttp::zFinished(quint64 request, const EsitoRichiesta& esito) {
  if (request != request_ || stato_ != Stato::InCorso) return;
  corrente_.reset();
  status_ = esito.statoHttp;
  irraggiungibile_ = esito.irraggiungibile;
  if (!esito.errore.isEmpty()) {
    transitorio_ = esito.transitorio;
    attesa_ = esito.attesa;
    zError(esito.codice, esito.errore);
    return;
  }
  Log::Write(QStringLiteral("ClsHttp.zContentReceivedMac - INI"));
  if (esito.corpo.isEmpty()) {
    transitorio_ = true;
    zError(status_, QStringLiteral("risposta vuota (HTTP %1)").arg(status_));
    return;
  }
  sData = esito.corpo;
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
