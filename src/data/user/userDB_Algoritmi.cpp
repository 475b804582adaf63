// User algorithms (AL01_ALGORITMI) and their rules (AL02_REGOLE).

#include <QMetaType>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "Log.h"
#include "data/user/userDB.h"
#include "data/user/userDB_Internal.h"

namespace userDB {

using interno::DateParam;
using interno::kEol;
using interno::Rounded;

namespace {

// Built once and shared by Update_AL02 and SpostaRegola. The five values come first and AL02_ID
// last, and UpdateAl02Params must list them in the same order. AL02_ID_AL01 is not among them, so
// an update never moves a rule to another algorithm.
const QString& UpdateAl02Sql() {
  static const QString sql = "update AL02_REGOLE" + kEol + "set AL02_POS = ?" + kEol + ", AL02_COMANDO = ?" + kEol +
                             ", AL02_TIPO = ?" + kEol + ", AL02_DAL = ?" + kEol + ", AL02_AL = ?" + kEol +
                             "where AL02_ID = ?" + kEol + ";" + kEol;
  return sql;
}

// The position is rounded to a whole number before it is bound: 2.4 is stored as 2.
QVariantList UpdateAl02Params(const AL02_REGOLE& r) {
  return {Rounded(r.AL02_POS, 0), r.AL02_COMANDO, r.AL02_TIPO, r.AL02_DAL, r.AL02_AL, r.AL02_ID};
}

}  // namespace

// ---- algorithms ------------------------------------------------------------------------

std::optional<RecordSet> GetRs_AL01(qint64 n, DbRef ref) {
  // The text ends without a semicolon because LeggiAlPiu appends its limit there.
  return interno::LeggiAlPiu(ref, "select *" + kEol + "from AL01_ALGORITMI" + kEol + "order by AL01_NOME asc" + kEol,
                             {}, n);
}

qint64 GetRs_LastAL01(DbRef ref) {
  const QString sql =
      "select AL01_ID" + kEol + "from AL01_ALGORITMI" + kEol + "order by AL01_ID desc" + kEol + "limit 1;" + kEol;
  return Sql::ReadInteger(Resolve(ref), sql, {}, QStringLiteral("AL01_ID"), -1);
}

QString NomeDaMostrare(qint64 idAlgoritmo, const QString& nome) {
  // A name made only of spaces counts as missing, while a real name is returned untrimmed. With ID
  // 7 and a blank name the result is "(senza nome, ID 7)".
  if (!nome.trimmed().isEmpty()) return nome;
  return QStringLiteral("(senza nome, ID %1)").arg(idAlgoritmo);
}

AL01_ALGORITMI ToAL01(const RecordSet& rs, int row) {
  AL01_ALGORITMI a;
  a.AL01_ID = rs.Field(row, "AL01_ID").IntegerValue();
  a.AL01_DATA = rs.Field(row, "AL01_DATA").DateValue();
  a.AL01_NOME = rs.Field(row, "AL01_NOME").StringValue();
  a.AL01_DESCR = rs.Field(row, "AL01_DESCR").StringValue();
  return a;
}

// The record's own AL01_ID is not written. The new row's id comes back only through nuovoId, and
// since the record is const the caller has to store it.
bool Insert_AL01(const AL01_ALGORITMI& a, qint64* nuovoId, DbRef ref) {
  const QString sql = "insert into AL01_ALGORITMI" + kEol + "(AL01_DATA, AL01_NOME, AL01_DESCR)" + kEol + "values" +
                      kEol + "( ?" + kEol + ", ?" + kEol + ", ?" + kEol + ");" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {DateParam(a.AL01_DATA), a.AL01_NOME, a.AL01_DESCR},
                    QStringLiteral("INSERT INTO AL01_ALGORITMI"), nuovoId);
}

bool Update_AL01(const AL01_ALGORITMI& a, DbRef ref) {
  // A record without a date keeps no date (NULL).
  const QString sql = "update AL01_ALGORITMI" + kEol + "set AL01_DATA = ?" + kEol + ", AL01_NOME = ?" + kEol +
                      ", AL01_DESCR = ?" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {DateParam(a.AL01_DATA), a.AL01_NOME, a.AL01_DESCR, a.AL01_ID},
                    QStringLiteral("update AL01_ALGORITMI"));
}

// The statement names the header row alone; EliminaAlgoritmo is the one that takes the rules with
// it in one transaction.
bool Delete_AL01(const AL01_ALGORITMI& a, DbRef ref) {
  const QString sql = "delete from AL01_ALGORITMI" + kEol + "where AL01_ID = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {a.AL01_ID}, QStringLiteral("DELETE AL01_ALGORITMI"));
}

// The argument's type picks the overload: given an algorithm it deletes every rule of that
// algorithm, given an AL02_REGOLE it deletes that one rule.
bool Delete_AL02(const AL01_ALGORITMI& a, DbRef ref) {
  const QString sql = "delete from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {a.AL01_ID}, QStringLiteral("DELETE AL02_REGOLE con AL01_ID"));
}

EsitoScrittura EliminaAlgoritmo(const AL01_ALGORITMI& a, DbRef ref) {
  // The strings are matched to the fields of Eliminazione by position, so their order must follow
  // that struct: rows table and key, header table and key, the two log lines, then the words used
  // in the messages.
  static constexpr interno::Eliminazione kAlgoritmo{"AL02_REGOLE", "AL02_ID_AL01", "AL01_ALGORITMI", "AL01_ID",
                                                   "DELETE AL02_REGOLE con AL01_ID", "DELETE AL01_ALGORITMI",
                                                   "Algoritmo", "L'algoritmo", "regola", "regole"};
  return interno::Elimina(kAlgoritmo, a.AL01_ID, ref);
}

// ---- rules ----------------------------------------------------------------------------------

std::optional<RecordSet> GetRs_AL02(const AL01_ALGORITMI& a, DbRef ref) {
  // Every column by its name: a table that lost one fails the reading rather
  // than giving rules without it.
  const QString sql = "select AL02_ID, AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL" + kEol +
                      "from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol + "order by AL02_POS asc, AL02_ID asc" +
                      kEol + ";" + kEol;
  // The id breaks ties between equal positions, so the list has one fixed order. SpostaRegola
  // sorts in the same way and counts on it when it renumbers.
  return Sql::Read(Resolve(ref), sql, {a.AL01_ID});
}

qint64 GetRs_LastAL02(DbRef ref) {
  const QString sql =
      "select AL02_ID" + kEol + "from AL02_REGOLE" + kEol + "order by AL02_ID desc" + kEol + "limit 1;" + kEol;
  return Sql::ReadInteger(Resolve(ref), sql, {}, QStringLiteral("AL02_ID"), -1);
}

// The fallback for an algorithm with no rules is 0, so that one more than the last position gives
// 1 for its first rule.
double GetRs_LastPosAL02(qint64 idAlgoritmo, DbRef ref) {
  const QString sql = "select AL02_POS" + kEol + "from AL02_REGOLE" + kEol + "where AL02_ID_AL01 = ?" + kEol +
                      "order by AL02_POS desc" + kEol + "limit 1;" + kEol;
  return static_cast<double>(Sql::ReadInteger(Resolve(ref), sql, {idAlgoritmo}, QStringLiteral("AL02_POS"), 0));
}

// Converts without checking. LeggiRegole hands out a record set only when ValoriIlleggibili found
// nothing in it, which is what makes these conversions faithful.
AL02_REGOLE ToAL02(const RecordSet& rs, int row) {
  AL02_REGOLE r;
  r.AL02_ID = rs.Field(row, "AL02_ID").IntegerValue();
  r.AL02_ID_AL01 = rs.Field(row, "AL02_ID_AL01").IntegerValue();
  r.AL02_POS = rs.Field(row, "AL02_POS").DoubleValue();
  r.AL02_COMANDO = rs.Field(row, "AL02_COMANDO").IntegerValue();
  r.AL02_TIPO = rs.Field(row, "AL02_TIPO").IntegerValue();
  r.AL02_DAL = rs.Field(row, "AL02_DAL").IntegerValue();
  r.AL02_AL = rs.Field(row, "AL02_AL").IntegerValue();
  return r;
}

// As with algorithms, the record's own id is not written and the new one comes back through
// nuovoId. The position is rounded here just as in UpdateAl02Params, so both ways of writing store
// whole positions.
bool Insert_AL02(const AL02_REGOLE& r, qint64* nuovoId, DbRef ref) {
  const QString sql = "insert into AL02_REGOLE" + kEol +
                      "(AL02_ID_AL01, AL02_POS, AL02_COMANDO, AL02_TIPO, AL02_DAL, AL02_AL)" + kEol + "values" +
                      kEol + "( ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol + ", ?" + kEol +
                      ");" + kEol;
  return interno::Scrivi(Resolve(ref), sql,
                    {r.AL02_ID_AL01, Rounded(r.AL02_POS, 0), r.AL02_COMANDO, r.AL02_TIPO, r.AL02_DAL, r.AL02_AL},
                    QStringLiteral("INSERT INTO AL02_REGOLE"), nuovoId);
}

bool Update_AL02(const AL02_REGOLE& r, DbRef ref) {
  return interno::Scrivi(Resolve(ref), UpdateAl02Sql(), UpdateAl02Params(r), QStringLiteral("update AL02_REGOLE"));
}

bool Delete_AL02(const AL02_REGOLE& r, DbRef ref) {
  const QString sql = "delete from AL02_REGOLE" + kEol + "where AL02_ID = ?" + kEol + ";" + kEol;
  return interno::Scrivi(Resolve(ref), sql, {r.AL02_ID}, QStringLiteral("DELETE AL02_REGOLE con AL02_ID"));
}

// Exchanges the places of two rules of one algorithm, in the database and in the two records
// passed in. The records keep their new positions only if the commit succeeds.
bool SpostaRegola(AL02_REGOLE& regola, AL02_REGOLE& vicina, DbRef ref) {
  DbSQLite& h = Resolve(ref);
  const double primaRegola = regola.AL02_POS, primaVicina = vicina.AL02_POS;
  // Swapped in memory first, because the plain path below writes each record with the position it
  // then holds. The renumbering path replaces both positions with new ones.
  std::swap(regola.AL02_POS, vicina.AL02_POS);
  bool ok = false;
  // Counts the updates made, so that their log lines can wait for the commit.
  int scritte = 0;
  {
    // The inner block bounds the life of the transaction: it is over before the records are
    // restored or anything is logged as done. If it cannot start, ok stays false and the records
    // are put back.
    Transaction tx(h, QString(), Transaction::Inizio::SenzaAttesa);
    if (tx.Active()) {
      // The algorithm's rules as the list shows them. Two that share a
      // position would exchange nothing: then every rule gets a place of
      // its own, 1, 2, 3, ..., in that order with the two exchanged.
      auto tutte = h.SQLSelect("select AL02_ID, AL02_POS" + kEol + "from AL02_REGOLE" + kEol +
                                   "where AL02_ID_AL01 = ?" + kEol + "order by AL02_POS asc, AL02_ID asc" + kEol,
                               QVariantList{regola.AL02_ID_AL01});
      // The two vectors run in parallel, entry k of both coming from the same row, until the
      // exchange below reorders only the ids.
      std::vector<qint64> ordine;
      std::vector<double> posizioni;
      bool condivise = false;
      for (int r = 0; !h.Error && tutte && r < tutte->RecordCount(); ++r) {
        ordine.push_back(tutte->Field(r, 0).IntegerValue());
        posizioni.push_back(tutte->Field(r, 1).DoubleValue());
        // The rows arrive sorted by position, so equal positions are neighbours and comparing with
        // the previous row finds them all. A tie between two other rules of the algorithm counts
        // as well.
        if (r > 0 && posizioni[r] == posizioni[r - 1]) condivise = true;
      }
      const auto iRegola = std::find(ordine.begin(), ordine.end(), regola.AL02_ID);
      const auto iVicina = std::find(ordine.begin(), ordine.end(), vicina.AL02_ID);
      if (!h.Error && condivise && iRegola != ordine.end() && iVicina != ordine.end()) {
        // With ids 5, 6, 7 at positions 1, 1, 2, exchanging 5 and 6 gives the order 6, 5, 7. They
        // are then written as 1, 2 and 3; rule 7 is written too, because its old 2 is no longer
        // its place.
        std::iter_swap(iRegola, iVicina);
        static const QString sqlPos =
            "update AL02_REGOLE" + kEol + "set AL02_POS = ?" + kEol + "where AL02_ID = ?" + kEol + ";" + kEol;
        for (size_t k = 0; k < ordine.size() && !h.Error; ++k) {
          const double pos = static_cast<double>(k + 1);
          // After the exchange posizioni[k] no longer belongs to ordine[k] for the two moved
          // rules. They are therefore recognised by id and written without looking at their old
          // position.
          if (ordine[k] == regola.AL02_ID) {
            regola.AL02_POS = pos;
            // The moved rule is written whole, with the command, type and range its record holds;
            // the other rules on this path get only their position.
            h.SQLExecute(UpdateAl02Sql(), UpdateAl02Params(regola));
          } else if (ordine[k] == vicina.AL02_ID || posizioni[k] != pos) {
            if (ordine[k] == vicina.AL02_ID) vicina.AL02_POS = pos;
            h.SQLExecute(sqlPos, {pos, ordine[k]});
          } else {
            // This rule already has the right position, so it is neither written nor counted.
            continue;
          }
          ++scritte;
        }
      } else if (!h.Error) {
        // No position is shared, so exchanging the two values is enough: rules at 2 and 3 are
        // written as 3 and 2, and no other rule is touched. The second update runs only if the
        // first succeeded.
        h.SQLExecute(UpdateAl02Sql(), UpdateAl02Params(regola));
        if (!h.Error) h.SQLExecute(UpdateAl02Sql(), UpdateAl02Params(vicina));
        scritte = 2;
      }
      // An error in the reading or in an update ends here without a commit, and ok stays false.
      if (h.Error) Log::Write(Sql::ErrorLine(h));
      else ok = tx.Commit();
    }
  }
  if (!ok) {
    // The records keep their positions, as the database does.
    regola.AL02_POS = primaRegola;
    vicina.AL02_POS = primaVicina;
    return false;
  }
  // One line per update, written only now so that the log never reports updates that were not
  // committed.
  for (int k = 0; k < scritte; ++k) Log::Write(QStringLiteral("update AL02_REGOLE"));
  return true;
}

// ---- rules whose values cannot be read ---------------------------------------------------

namespace {

// A value said for the player: a text cut short on one line.
QString Detto(const QVariant& v) {
  // Tested before the types, since a null value can still carry a type such as text and would then
  // be described as an empty text.
  if (!v.isValid() || v.isNull()) return QStringLiteral("vuoto (NULL)");
  if (v.typeId() == QMetaType::QString) {
    // simplified() turns line breaks and runs of spaces into single spaces, which keeps the
    // message on one line. A text over 24 characters is cut to 24 plus an ellipsis.
    QString t = v.toString().simplified();
    if (t.size() > 24) t = t.left(24) + QChar(0x2026);
    return QStringLiteral("con il testo \"%1\"").arg(t);
  }
  if (v.typeId() == QMetaType::QByteArray) return QStringLiteral("con dati binari");
  if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
  return v.toString();
}

// Looks at the type actually stored, not at whether the value could be converted: the text "3" and
// the real 3.0 are both refused.
bool Intero(const QVariant& v) { return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int; }

// The positions a rule can hold: whole numbers of at most 15 digits, which a
// double keeps exactly, so that a move exchanges them and a new rule's one
// more than the last is a place of its own.
constexpr qint64 kPosizioneMassima = kPosizioneMassimaRegola;

// Unlike the other columns, a position may be stored as an integer or as a real with a whole
// value: 3 and 3.0 pass, while 2.5, infinity and any text fail.
bool PosizioneLeggibile(const QVariant& v) {
  if (Intero(v)) return v.toLongLong() >= -kPosizioneMassima && v.toLongLong() <= kPosizioneMassima;
  if (v.typeId() != QMetaType::Double) return false;
  const double d = v.toDouble();
  return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= static_cast<double>(kPosizioneMassima);
}

// "la regola in posizione 2 (AL02_ID 7)", with what of them can be read.
QString NomeRegola(const QVariant& id, const QVariant& pos) {
  // Id and position may each be unreadable, which gives four forms. With the id alone it is "la
  // regola AL02_ID 7", with the position alone the parenthesis is dropped, and with neither it is
  // "una regola senza AL02_ID".
  const bool conId = Intero(id);
  const QString numeroId = conId ? QStringLiteral("AL02_ID ") + QString::number(id.toLongLong()) : QString();
  if (!PosizioneLeggibile(pos))
    return conId ? QStringLiteral("la regola ") + numeroId : QStringLiteral("una regola senza AL02_ID");
  // The 'f' format with no decimals writes every digit; the default format would turn a large
  // position into an exponent.
  const QString posizione = QStringLiteral("la regola in posizione ") + QString::number(pos.toDouble(), 'f', 0);
  return conId ? posizione + " (" + numeroId + ")" : posizione;
}

}  // namespace

// Gives one entry per unreadable value, not per rule. The entries of one rule are consecutive, and
// ElencoValoriIlleggibili relies on that to name the rule once.
std::vector<ValoreIlleggibile> ValoriIlleggibili(const RecordSet& regole) {
  // Every value is one the editor can show and store again unchanged: a
  // code of its lists, a range that its fields of two characters hold, a
  // whole position.
  struct Colonna {
    const char* nome;
    const char* atteso;
    bool limitato;  // a whole number from minimo to massimo; otherwise any
    // Read only when limitato is true; the zeros in the other rows of the table mean nothing.
    qint64 minimo, massimo;
    bool posizione;  // PosizioneLeggibile
  };
  // The order of this table is the order in which a rule's values are reported. The expected texts
  // contain accented letters and are decoded as UTF-8, while the column names are plain ASCII.
  static const Colonna colonne[] = {
      {"AL02_ID", "un numero intero", false, 0, 0, false},
      {"AL02_ID_AL01", "un numero intero", false, 0, 0, false},
      {"AL02_POS", "un numero intero di al più 15 cifre", false, 0, 0, true},
      {"AL02_COMANDO", "un comando (da 0 a 3)", true, 0, 3, false},
      {"AL02_TIPO", "una tipologia (da 0 a 7)", true, 0, 7, false},
      {"AL02_DAL", "un numero intero da -9 a 99 (quanto sta nel campo \"Dal\")", true, -9, 99, false},
      {"AL02_AL", "un numero intero da -9 a 99 (quanto sta nel campo \"Al\")", true, -9, 99, false},
  };
  // Negative when the set has no such column, as with the rows of GetRs_AL02. The algorithm's name
  // then stays empty and AvvisoValoriIlleggibili builds one from the id.
  const int nome = regole.ColumnIndex(QStringLiteral("AL01_NOME"));
  std::vector<ValoreIlleggibile> out;
  for (int r = 0; r < regole.RecordCount(); ++r) {
    const QVariant id = regole.Field(r, QStringLiteral("AL02_ID")).Value();
    const QVariant pos = regole.Field(r, QStringLiteral("AL02_POS")).Value();
    const QVariant algoritmo = regole.Field(r, QStringLiteral("AL02_ID_AL01")).Value();
    for (const Colonna& c : colonne) {
      const QVariant v = regole.Field(r, QString::fromLatin1(c.nome)).Value();
      bool buono = c.posizione ? PosizioneLeggibile(v) : Intero(v);
      // The range is checked only once the value is known to be an integer. Both ends are
      // included: for AL02_DAL, -9 and 99 pass and 100 does not.
      if (buono && c.limitato) buono = v.toLongLong() >= c.minimo && v.toLongLong() <= c.massimo;
      if (buono) continue;
      ValoreIlleggibile x;
      // 0 stands for an algorithm id that is itself unreadable.
      x.idAlgoritmo = Intero(algoritmo) ? algoritmo.toLongLong() : 0;
      if (nome >= 0) x.algoritmo = NomeDaMostrare(x.idAlgoritmo, regole.Field(r, nome).StringValue());
      x.regola = NomeRegola(id, pos);
      x.colonna = QString::fromLatin1(c.nome);
      x.valore = Detto(v);
      x.atteso = QString::fromUtf8(c.atteso);
      out.push_back(std::move(x));
    }
  }
  return out;
}

// No value means that the query failed, an empty vector that every rule was readable; callers must
// keep the two apart. The inner join leaves out rules whose algorithm does not exist.
std::optional<std::vector<ValoreIlleggibile>> ValoriIlleggibiliRegole(DbSQLite& db) {
  // Every algorithm's rules with the algorithm's own columns (its name, when
  // the table has one).
  auto rs = db.SQLSelect("select r.AL02_ID, r.AL02_ID_AL01, r.AL02_POS, r.AL02_COMANDO, r.AL02_TIPO, r.AL02_DAL, "
                         "r.AL02_AL, a.*" +
                         kEol + "from AL02_REGOLE r" + kEol + "join AL01_ALGORITMI a on a.AL01_ID = r.AL02_ID_AL01" +
                         kEol + "order by r.AL02_ID_AL01 asc, r.AL02_POS asc, r.AL02_ID asc" + kEol + ";" + kEol);
  if (!rs) {
    Log::Write("userDB.ValoriIlleggibiliRegole - " + Sql::ErrorLine(db));
    return std::nullopt;
  }
  return ValoriIlleggibili(*rs);
}

// Writes out the first five values and only counts the rest. Two bad values of one rule read "la
// regola in posizione 2 (AL02_ID 7) ha AL02_TIPO 9 al posto di ... e AL02_DAL 120 al posto di
// ...".
QString ElencoValoriIlleggibili(const std::vector<ValoreIlleggibile>& valori) {
  constexpr size_t kDetti = 5;
  QStringList parti;
  QString regola;
  for (size_t i = 0; i < valori.size() && i < kDetti; ++i) {
    const ValoreIlleggibile& v = valori[i];
    const QString valore = v.colonna + " " + v.valore + QStringLiteral(" al posto di ") + v.atteso;
    // The values of one rule follow its name once.
    if (!parti.isEmpty() && v.regola == regola) parti.last() += QStringLiteral(" e ") + valore;
    else parti << v.regola + QStringLiteral(" ha ") + valore;
    regola = v.regola;
  }
  QString out = parti.join(QStringLiteral("; "));
  // Six values end with ", e un altro valore", seven with ", e altri 2 valori".
  if (valori.size() > kDetti) {
    const size_t altri = valori.size() - kDetti;
    out += altri == 1 ? QStringLiteral(", e un altro valore") : QStringLiteral(", e altri %1 valori").arg(altri);
  }
  return out;
}

// Empty when nothing is unreadable. Otherwise it starts in lower case and has no full stop, so it
// can continue a sentence of the caller's.
QString RegoleLette::MotivoIlleggibili() const {
  if (illeggibili.empty()) return QString();
  return QStringLiteral("le regole di questo algoritmo non si possono leggere: nel ") + NomeFile() + " " +
         ElencoValoriIlleggibili(illeggibili) +
         QStringLiteral(" (va rimessa al suo posto una copia di sicurezza del file)");
}

RegoleLette LeggiRegole(const AL01_ALGORITMI& a, DbRef ref) {
  RegoleLette l;
  l.regole = GetRs_AL02(a, ref);
  // Separates a failed query from rules withheld below: in that second case regole is empty too,
  // but fallita is false and illeggibili says why.
  l.fallita = !l.regole && Resolve(ref).Error;
  if (l.regole) {
    l.illeggibili = ValoriIlleggibili(*l.regole);
    // One unreadable value withholds all the rules, so an algorithm is never shown or applied with
    // part of them.
    if (!l.illeggibili.empty()) l.regole.reset();
  }
  return l;
}

std::pair<QString, QString> AvvisoValoriIlleggibili(const std::vector<ValoreIlleggibile>& valori,
                                                    const QString& file) {
  // The values by algorithm, in the order found.
  std::vector<std::pair<qint64, std::vector<ValoreIlleggibile>>> perAlgoritmo;
  for (const ValoreIlleggibile& v : valori) {
    // A linear search in a vector keeps the algorithms in the order met, which a map keyed by id
    // would not. Values whose algorithm id is unreadable gather under 0.
    auto it = std::find_if(perAlgoritmo.begin(), perAlgoritmo.end(),
                           [&v](const auto& p) { return p.first == v.idAlgoritmo; });
    if (it == perAlgoritmo.end()) perAlgoritmo.push_back({v.idAlgoritmo, {v}});
    else it->second.push_back(v);
  }
  const bool uno = perAlgoritmo.size() == 1;
  auto nome = [](const std::vector<ValoreIlleggibile>& v) {
    // front() always exists, because a group is created together with its first value.
    return v.front().algoritmo.isEmpty() ? NomeDaMostrare(v.front().idAlgoritmo, QString()) : v.front().algoritmo;
  };
  // arg() applies to the last literal alone, so the text from NomeFile() is not searched for
  // placeholders.
  const QString messaggio =
      uno ? QStringLiteral("Nel ") + NomeFile() + QStringLiteral(" le regole dell'algoritmo \"") +
                nome(perAlgoritmo.front().second) + QStringLiteral("\" hanno valori non leggibili.")
          : QStringLiteral("Nel ") + NomeFile() + QStringLiteral(" le regole di %1 algoritmi hanno valori non leggibili.")
                                                      .arg(perAlgoritmo.size());
  constexpr size_t kAlgoritmiDetti = 5;
  QString spiegazione = file;
  for (size_t i = 0; i < perAlgoritmo.size() && i < kAlgoritmiDetti; ++i) {
    const auto& [id, suoi] = perAlgoritmo[i];
    spiegazione += QStringLiteral("\nAlgoritmo \"") + nome(suoi) + QStringLiteral("\" (AL01_ID ") +
                   QString::number(id) + "): " + ElencoValoriIlleggibili(suoi) + ".";
  }
  // Sizes are compared before subtracting because they are unsigned and would wrap below zero. Six
  // algorithms give "un altro algoritmo", eight give "altri 3", and five or fewer add nothing.
  if (const size_t altri = perAlgoritmo.size() > kAlgoritmiDetti ? perAlgoritmo.size() - kAlgoritmiDetti : 0; altri == 1)
    spiegazione += QStringLiteral("\nE un altro algoritmo.");
  else if (altri > 1)
    spiegazione += QStringLiteral("\nE altri %1 algoritmi.").arg(altri);
  spiegazione +=
      uno ? QStringLiteral("\nLe regole di questo algoritmo non si possono mostrare né applicare, e finché il file resta "
                           "così né l'algoritmo né le sue regole si possono modificare o eliminare.")
          : QStringLiteral("\nLe regole di questi algoritmi non si possono mostrare né applicare, e finché il file "
                           "resta così né gli algoritmi né le loro regole si possono modificare o eliminare.");
  spiegazione += QStringLiteral(" Gli altri algoritmi si possono applicare, modificare ed eliminare come sempre, e se ne "
                                "possono creare di nuovi. Per riavere queste regole chiudere il programma e rimettere "
                                "al suo posto una copia di sicurezza di questo file.");
  return {messaggio, spiegazione};
}

}  // namespace userDB
