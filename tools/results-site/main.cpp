// The local results site, for trying the download by hand:
//   quintora-results-site [--porta N] [--storico file.csv] [--versione X.YY]
//                         [--euro segno|nome|numero]
//                         [--codifica utf8|utf8-come-latin1|cp1252-come-utf8]
//                         [--taglia PERCORSO:BYTE] [--scambia N]
//                         [--gonfia PERCORSO:BYTE] [--reindirizza PERCORSO=INDIRIZZO]
//                         [--blocco-errato PERCORSO:BYTE] [--azzera PERCORSO:BYTE]
//                         [--essenziale] [--senza-titolo] [--senza-concorso]
//                         [--non-vinte TESTO] [--identita breve|estesa|attributi]
//                         [--ultime prima|dopo|righe] [--precedente] [--prossima]
//                         [--selettore-anni] [--testata] [--portale] [--senza-articolo]
//                         [--pagina-sbagliata N] [--anno-illeggibile anno-intero|spazi]
//                         [--superstar-assente TESTO] [--quote-ultima] [--riepilogo-ultima]
//                         [--altro-articolo prima|dopo] [--riquadro-altra div|section|aside]
//                         [--intestazione-in-header] [--sezione-precedente prima|dopo]
//                         [--riepilogo-aperto] [--jackpot-prossima] [--premi-crescenti]
//                         [--riquadro-concorso] [--riepilogo-prossima intitolato|nudo]
//                         [--quote-prossima intitolato|nudo]
//                         [--numeri-altra ultimo|giorno|nudi|precedente]
//                         [--ultima-senza-numero] [--copie-nascoste] [--spazi-etichette nbsp|doppi]
//                         [--montepremi-ultima] [--jackpot-ultima] [--vincitori-conteggio]
//                         [--dopo-articolo premi|tutto]
//                         [--riquadro-di N] [--riquadro-laterale] [--anno-sbagliata AAAA]
//                         [--riquadri-nudi] [--ultimi-cinque titolo|archivio] [--ultimi-cinque-jackpot]
//                         [--montepremi-laterale]
//                         [--sbagliata-una-volta N[:premi][:cache][:richiesta=K]]
//                         [--sbagliata N[:premi]] [--errore PERCORSO:VOLTE[:STATO]]
//                         [--superstar-vuota N[:TESTO]] [--valore-zero N:CHIAVE]
//                         [--limite-richieste N[/minuto][:ATTESA|:-]] [--premi-non-pubblicati N]
//                         [--rifiuti-a-raffiche S:OGNI] [--categorie-vuote N:CATEGORIE]
//                         [--montepremi-in-lire]
// then start the program with the command it prints: QUINTORA_RESULTS_URL and
// QUINTORA_SITE_URL set to its address, and a data folder of its own made by
// mktemp, so that the player's archive and saved systems are never touched.
// The options after --versione are the site's faults.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>

#include "Log.h"
#include "ResultsSite.h"

namespace {

// A word for the shell, quoted when it holds anything but plain characters.
QString PerLaShell(const QString& parola) {
  // Only a word made up wholly of these characters is returned bare; the anchors matter, since one
  // blank or quote anywhere has to send the whole word to the quoting below. An empty word does
  // not match either (the class asks for at least one character) and comes out as a pair of
  // quotes, which the shell still counts as a word.
  static const QRegularExpression semplice(QStringLiteral("^[A-Za-z0-9_./:=+-]+$"));
  if (semplice.match(parola).hasMatch()) return parola;
  QString q = parola;
  // Inside single quotes the shell gives no character a meaning, not even the backslash, so a
  // quote cannot be escaped in place: the quoting is closed, an escaped quote written, and the
  // quoting opened again. The word it's becomes 'it'\''s', which the shell joins back into one
  // word. The outer quotes are added after this, so that they are not rewritten too.
  q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
  return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace

// Turns the command line into the fields of site.faults and then serves until it is stopped. The
// order is: declare and parse the options, load the history, check and copy each option, listen,
// print the command, run the event loop. Listening comes last, so a bad option ends the program
// with status 1 before any port is taken, and no request can meet a site whose faults are half
// set.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quintora-results-site"));
  QCommandLineParser cli;
  cli.setApplicationDescription(QStringLiteral("Sito locale dei risultati e del prodotto per provare il download."));
  cli.addHelpOption();
  // A free port unless one is asked for: two sites (or a site and anything
  // else) never collide; the address is printed as the site starts.
  const QCommandLineOption port(QStringLiteral("porta"),
                                QStringLiteral("Porta su 127.0.0.1 (0, il valore predefinito: una libera)."),
                                QStringLiteral("N"), QStringLiteral("0"));
  // The default is a path the build passes in as a macro; it has to expand to a string literal,
  // since QStringLiteral builds its data while compiling.
  const QCommandLineOption history(QStringLiteral("storico"), QStringLiteral("File dello storico delle estrazioni."),
                                   QStringLiteral("file"), QStringLiteral(QUINTORA_HISTORY_FILE));
  // This default is copied to site.Versione even when the option is left out, so it wins over the
  // initial value in the class: the two have to be changed together.
  const QCommandLineOption version(QStringLiteral("versione"),
                                   QStringLiteral("Versione annunciata dai dati del programma."),
                                   QStringLiteral("X.YY"), QStringLiteral("2.48"));
  // The three words are matched one by one after parsing; a fourth way to write the sign needs a
  // value of the Euro enum, a branch there and its word in the error message.
  const QCommandLineOption euro(QStringLiteral("euro"),
                                QStringLiteral("Segno dell'euro nelle pagine: segno, nome (&euro;) o numero (&#8364;)."),
                                QStringLiteral("modo"), QStringLiteral("segno"));
  const QCommandLineOption charset(
      QStringLiteral("codifica"),
      QStringLiteral("Codifica delle pagine: utf8, utf8-come-latin1 (etichetta falsa) o cp1252-come-utf8."),
      QStringLiteral("modo"), QStringLiteral("utf8"));
  // The options whose value is a path and a number of bytes (this one, --gonfia, --blocco-errato
  // and --azzera) are all split by the same helper, pathAndBytes, so they share its rules: the
  // number stands after the last colon and cannot be negative.
  const QCommandLineOption cut(QStringLiteral("taglia"),
                               QStringLiteral("Chiude la risposta del percorso dopo tanti byte del corpo."),
                               QStringLiteral("percorso:byte"));
  const QCommandLineOption swap(QStringLiteral("scambia"),
                                QStringLiteral("Le pagine dell'anno collegano l'estrazione N alla pagina della successiva."),
                                QStringLiteral("N"));
  const QCommandLineOption huge(QStringLiteral("gonfia"),
                                QStringLiteral("Aggiunge alla pagina del percorso tanti byte di riempitivo."),
                                QStringLiteral("percorso:byte"));
  const QCommandLineOption errorReply(QStringLiteral("errore"),
                                 QStringLiteral("Le prime VOLTE richieste del percorso (tutte con 0) rispondono con "
                                                "l'errore STATO (500 se non è detto; con 000 la connessione si chiude "
                                                "senza risposta)."),
                                 QStringLiteral("percorso:volte[:stato]"));
  // The separator is an equals sign and not the colon of the other path options, because an
  // address usually holds colons of its own.
  const QCommandLineOption redirect(QStringLiteral("reindirizza"),
                                    QStringLiteral("Il percorso risponde 302 verso l'indirizzo."),
                                    QStringLiteral("percorso=indirizzo"));
  const QCommandLineOption badChunk(QStringLiteral("blocco-errato"),
                                    QStringLiteral("Risposta a blocchi del percorso: dopo tanti byte una riga di "
                                                   "lunghezza che non è un numero."),
                                    QStringLiteral("percorso:byte"));
  const QCommandLineOption reset(QStringLiteral("azzera"),
                                 QStringLiteral("Risposta del percorso senza Content-Length, connessione azzerata dopo "
                                                "tanti byte del corpo."),
                                 QStringLiteral("percorso:byte"));
  // An option declared without a value name, like this one, takes no value: only isSet says
  // anything about it. Those with a value name take the next word, or the text after an equals
  // sign, as their value.
  const QCommandLineOption bare(QStringLiteral("essenziale"),
                                QStringLiteral("Pagine delle estrazioni con i soli contrassegni letti dal programma."));
  const QCommandLineOption noHeading(QStringLiteral("senza-titolo"),
                                     QStringLiteral("Pagine delle estrazioni senza il titolo con la data."));
  const QCommandLineOption noParagraph(QStringLiteral("senza-concorso"),
                                       QStringLiteral("Pagine delle estrazioni senza il paragrafo col numero del concorso."));
  // No default is given, so that an option left out can be told from one given with an empty text:
  // the first leaves prizes nobody won written as amounts, the second writes nothing in their
  // place.
  const QCommandLineOption unwon(QStringLiteral("non-vinte"),
                                 QStringLiteral("Testo della quota delle categorie senza vincitori (\"-\", \"n.d.\", \"\")."),
                                 QStringLiteral("testo"));
  const QCommandLineOption identity(
      QStringLiteral("identita"),
      QStringLiteral("Come la pagina dice il concorso: breve (12/05/2026, 63/26), estesa (sabato 9 maggio 2026, "
                     "n. 63 del 2026) o attributi (data-concorso, data-anno)."),
      QStringLiteral("modo"), QStringLiteral("breve"));
  // The options with a set of words but no default, like this one, leave their enum at None (or at
  // its first value) when they are absent. Those with a default word, such as --contenuto, are
  // read every time and need a word that stands for the ordinary page.
  const QCommandLineOption newest(
      QStringLiteral("ultime"),
      QStringLiteral("Riquadro delle ultime tre estrazioni: celle \"162/26\" prima o dopo l'articolo, o righe con "
                     "data-concorso dopo."),
      QStringLiteral("prima|dopo|righe"));
  const QCommandLineOption previous(QStringLiteral("precedente"),
                                    QStringLiteral("Collegamento all'estrazione precedente prima dell'articolo."));
  const QCommandLineOption next(QStringLiteral("prossima"),
                                QStringLiteral("Avviso della prossima estrazione con data-concorso e data-anno."));
  const QCommandLineOption years(QStringLiteral("selettore-anni"),
                                 QStringLiteral("Selettore degli anni con <option data-anno=...>."));
  const QCommandLineOption header(QStringLiteral("testata"),
                                  QStringLiteral("Testata del sito con un <h1> sul giorno della prossima estrazione."));
  const QCommandLineOption portal(QStringLiteral("portale"),
                                  QStringLiteral("Primo <h1> di un portale su un altro gioco: \"Lotto concorso n. 47\"."));
  const QCommandLineOption noArticle(QStringLiteral("senza-articolo"),
                                     QStringLiteral("L'estrazione direttamente nel corpo della pagina, senza <article>."));
  // The part before the first colon is the draw's number and the rest picks a value of the
  // WrongPage enum; a number alone means the newest draw's page. The three kinds that begin with
  // "dopo-" share one enum value and differ in the field selfClosing. A new kind has to be added
  // in four places: the enum, the chain of comparisons, this help and the error message.
  const QCommandLineOption wrongPage(
      QStringLiteral("pagina-sbagliata"),
      QStringLiteral("L'indirizzo dell'estrazione N serve la pagina dell'ultima estrazione, con un riquadro che nomina "
                     "la N; con \":precedente\" la pagina dell'estrazione prima della N col titolo della N, con "
                     "\":successiva\" la pagina dell'estrazione dopo, con \":valori-precedente\" i valori "
                     "dell'estrazione prima della N sotto titolo, intestazione e attributi della N; con "
                     "\":numeri-successiva\", \":premi-successiva\" o \":riepilogo-successiva\" la pagina della N "
                     "con i numeri, la tabella dei premi o il riepilogo dell'estrazione dopo al posto dei suoi; con "
                     "\":numeri-ultima\", \":premi-ultima\" o \":riepilogo-ultima\" la pagina della N senza i suoi "
                     "numeri, la sua tabella dei premi o il suo riepilogo, e quelli dell'ultima estrazione in un "
                     "riquadro nudo in cima al <main>; con \":dopo-script\", \":dopo-textarea\" o \":dopo-title\" la "
                     "pagina della N senza i suoi numeri, e l'intero risultato dell'ultima estrazione dopo un "
                     "<script/>, un <textarea/> o un <title/> scritto chiuso, fino al suo tag di chiusura."),
      QStringLiteral("N[:precedente|:successiva|:valori-precedente|:numeri-successiva|:premi-successiva|"
                     ":riepilogo-successiva|:numeri-ultima|:premi-ultima|:riepilogo-ultima|:dopo-script|"
                     ":dopo-textarea|:dopo-title]"));
  // Counts in draws after the page's own, not in draw numbers: with --pagina-sbagliata
  // 63:numeri-ultima and a value of 2, the box on the page of the year's draw 63 holds the numbers
  // of the draw two places later in the history, which near the end of a year belongs to the next
  // one.
  const QCommandLineOption insteadLater(
      QStringLiteral("riquadro-di"),
      QStringLiteral("Con --pagina-sbagliata :numeri-ultima, :premi-ultima o :riepilogo-ultima: il riquadro nudo "
                     "mostra l'estrazione N dopo quella della pagina (una pagina rimasta com'era quando quella era "
                     "l'ultima), non l'ultima del sito."),
      QStringLiteral("N"));
  const QCommandLineOption insteadAside(
      QStringLiteral("riquadro-laterale"),
      QStringLiteral("Con --pagina-sbagliata :numeri-ultima, ...: il riquadro nudo in un <aside> dopo l'articolo."));
  // Draw numbers start again each year, so a fault given only a number touches that draw in every
  // year of the history; this narrows it to one.
  const QCommandLineOption wrongYear(QStringLiteral("anno-sbagliata"),
                                     QStringLiteral("--pagina-sbagliata, --sbagliata-una-volta, --sbagliata, --superstar-vuota "
                                                    "e --valore-zero valgono solo per l'estrazione N di quell'anno."),
                                     QStringLiteral("AAAA"));
  const QCommandLineOption bareBoxes(
      QStringLiteral("riquadri-nudi"),
      QStringLiteral("I riquadri di --montepremi-ultima e --jackpot-ultima senza intestazione."));
  const QCommandLineOption lastFive(
      QStringLiteral("ultimi-cinque"),
      QStringLiteral("Una tabella delle cinque ultime estrazioni del sito in cima al <main>, ognuna col suo numero, "
                     "il suo giorno e i suoi numeri: intitolata \"Ultimi 5 concorsi\" (titolo) o \"Archivio "
                     "recente\" (archivio)."),
      QStringLiteral("titolo|archivio"));
  const QCommandLineOption lastFiveJackpot(
      QStringLiteral("ultimi-cinque-jackpot"),
      QStringLiteral("Con --ultimi-cinque: ogni riga della tabella anche col riquadro del jackpot della sua estrazione "
                     "(\"jackpot-amount\")."));
  const QCommandLineOption poolAside(
      QStringLiteral("montepremi-laterale"),
      QStringLiteral("Il riepilogo dell'estrazione in un riquadro che tiene anche, in un <aside>, un secondo "
                     "\"Montepremi totale\" con un altro importo."));
  const QCommandLineOption ticker(
      QStringLiteral("ultima-estrazione"),
      QStringLiteral("Riquadro dell'ultima estrazione del sito in cima a ogni pagina, con i contrassegni dei numeri: "
                     "con l'intestazione \"Ultima estrazione: concorso n. ...\" o senza."),
      QStringLiteral("titolo|nuda"));
  const QCommandLineOption layout(
      QStringLiteral("contenuto"),
      QStringLiteral("Dove sta l'estrazione: in un <article>, in un <main> dopo un riquadro intitolato \"Ultima "
                     "estrazione: ...\", in una <section> di un <article> con data-concorso, o in un <main> da sola."),
      QStringLiteral("articolo|main|sezione|main-semplice"), QStringLiteral("articolo"));
  const QCommandLineOption nextFirst(QStringLiteral("prossimo-in-testa"),
                                     QStringLiteral("Un'intestazione \"Prossimo concorso n. ...\" prima di quella "
                                                    "dell'estrazione."));
  const QCommandLineOption title(QStringLiteral("titolo"),
                                 QStringLiteral("Il titolo delle pagine: quello dell'estrazione, generico (\"Risultati "
                                                "SuperEnalotto\") o di un'altra (\"Prossima estrazione: concorso n. "
                                                "999 ...\")."),
                                 QStringLiteral("proprio|generico|altro"), QStringLiteral("proprio"));
  const QCommandLineOption yearForm(QStringLiteral("anno-illeggibile"),
                                    QStringLiteral("Pagine dell'anno con le estrazioni scritte \"63/2026\" "
                                                   "(anno-intero) o \"> 63/26 <\" (spazi)."),
                                    QStringLiteral("anno-intero|spazi"));
  const QCommandLineOption emptySuperStar(
      QStringLiteral("superstar-vuota"),
      QStringLiteral("La pagina dell'estrazione N con la casella del SuperStar vuota (o con il TESTO dato, per esempio "
                     "0) a ogni richiesta, come un sito che pubblica i sei numeri prima del SuperStar; con "
                     "--anno-sbagliata solo nell'anno dato."),
      QStringLiteral("N[:testo]"));
  const QCommandLineOption zeroValue(
      QStringLiteral("valore-zero"),
      QStringLiteral("La pagina dell'estrazione N con il valore CHIAVE a 0 a ogni richiesta, qualunque cosa dicano "
                     "gli altri: quota_5, vincitori_4, numerototalevincite, importototalevincite, ... (una pagina che "
                     "si contraddice); con --anno-sbagliata solo nell'anno dato."),
      QStringLiteral("N:chiave"));
  // Not to be confused with --superstar-vuota: this text is for draws from before the SuperStar
  // existed, whose value is 0, and applies to all of them, while the other blanks the cell of one
  // chosen draw that may well have a number.
  const QCommandLineOption noSuperStar(QStringLiteral("superstar-assente"),
                                       QStringLiteral("Testo del SuperStar delle estrazioni che non l'avevano (\"-\")."),
                                       QStringLiteral("testo"));
  const QCommandLineOption latestPrizes(
      QStringLiteral("quote-ultima"),
      QStringLiteral("Prima dell'estrazione un riquadro <aside> con le quote dell'ultima estrazione del sito."));
  const QCommandLineOption latestSummary(
      QStringLiteral("riepilogo-ultima"),
      QStringLiteral("Prima dell'estrazione un riquadro \"total-winners\" con vincitori e montepremi dell'ultima "
                     "estrazione del sito."));
  const QCommandLineOption otherArticle(
      QStringLiteral("altro-articolo"),
      QStringLiteral("L'articolo intero dell'estrazione precedente nello stesso <main>, prima o dopo quello "
                     "dell'estrazione."),
      QStringLiteral("prima|dopo"));
  const QCommandLineOption promo(
      QStringLiteral("riquadro-altra"),
      QStringLiteral("Tra l'intestazione e i numeri un riquadro \"Concorso n. ... : jackpot ...\" dell'ultima "
                     "estrazione del sito, come <div>, <section> o <aside>."),
      QStringLiteral("div|section|aside"));
  const QCommandLineOption alongside(
      QStringLiteral("accanto-ultima"),
      QStringLiteral("Accanto all'estrazione, in una colonna, l'ultima estrazione del sito intera (numeri, riepilogo e "
                     "quote, senza intestazione nelle pagine dei soli segni)."));
  const QCommandLineOption headingInHeader(
      QStringLiteral("intestazione-in-header"),
      QStringLiteral("L'intestazione e il paragrafo dell'estrazione in un <header> del suo articolo."));
  const QCommandLineOption previousSection(
      QStringLiteral("sezione-precedente"),
      QStringLiteral("Nell'articolo dell'estrazione una sezione con l'estrazione precedente intera (numeri, riepilogo e "
                     "quote): intitolata \"Concorso precedente n. ...\" tra i numeri e il riepilogo (prima), o "
                     "\"Estrazione precedente\" dopo le quote (dopo)."),
      QStringLiteral("prima|dopo"));
  const QCommandLineOption summaryOpen(
      QStringLiteral("riepilogo-aperto"),
      QStringLiteral("Riepilogo e quote dell'estrazione in una <section> che non si chiude."));
  const QCommandLineOption nextJackpot(
      QStringLiteral("jackpot-prossima"),
      QStringLiteral("In testa all'estrazione il jackpot della prossima in un riquadro intitolato da un <p> "
                     "\"Prossima estrazione\"."));
  const QCommandLineOption ascending(
      QStringLiteral("premi-crescenti"),
      QStringLiteral("Righe dei premi in ordine crescente: da \"2 punti\" a \"6 punti\", poi \"5 punti + Jolly\"; "
                     "SuperStar da 0 a 5."));
  // Only adds to the box that --riquadro-altra asks for; it does not ask for one by itself.
  const QCommandLineOption promoConcorso(
      QStringLiteral("riquadro-concorso"),
      QStringLiteral("Il riquadro tra l'intestazione e i numeri (--riquadro-altra) contiene anche il numero della sua "
                     "estrazione in un elemento \"concorso\" (\"162/26\")."));
  const QCommandLineOption nextSummary(
      QStringLiteral("riepilogo-prossima"),
      QStringLiteral("Il solo riepilogo dell'estrazione successiva (vincitori, jackpot, totale vinto e montepremi) "
                     "subito prima di quello dell'estrazione: intitolato \"Ultimo concorso\" o nudo."),
      QStringLiteral("intitolato|nudo"));
  const QCommandLineOption nextPrizes(
      QStringLiteral("quote-prossima"),
      QStringLiteral("La sola tabella dei premi dell'estrazione successiva subito prima di quella dell'estrazione: "
                     "intitolata \"Quote ultimo concorso\" o nuda."),
      QStringLiteral("intitolato|nudo"));
  const QCommandLineOption otherNumbers(
      QStringLiteral("numeri-altra"),
      QStringLiteral("I soli numeri di un'altra estrazione tra i numeri dell'estrazione e il suo riepilogo: della "
                     "successiva intitolati \"Ultimo concorso\" (ultimo), dal suo giorno senza l'anno (giorno) o nudi; "
                     "della precedente dal suo giorno senza l'anno (precedente)."),
      QStringLiteral("ultimo|giorno|nudi|precedente"));
  // Changes the captions of the boxes the two named options ask for, so by itself it puts no box
  // on the page.
  const QCommandLineOption latestUnnamed(
      QStringLiteral("ultima-senza-numero"),
      QStringLiteral("I riquadri dell'estrazione più recente (--quote-ultima, --riepilogo-ultima) intitolati "
                     "\"Quote dell'ultimo concorso\" e \"Ultimo concorso\", senza numero né giorno."));
  const QCommandLineOption hiddenCopies(
      QStringLiteral("copie-nascoste"),
      QStringLiteral("Una copia del riepilogo con un altro montepremi in un <template> e in una stringa di uno "
                     "<script>, prima dell'estrazione."));
  const QCommandLineOption labelBlanks(
      QStringLiteral("spazi-etichette"),
      QStringLiteral("Lo spazio tra la cifra e \"punti\" nelle righe dei premi: \"&nbsp;\" (nbsp) o due spazi con un "
                     "a capo (doppi)."),
      QStringLiteral("nbsp|doppi"));
  const QCommandLineOption poolInLatest(
      QStringLiteral("montepremi-ultima"),
      QStringLiteral("Nessuna riga del montepremi nell'estrazione; quella dell'ultima estrazione in cima al <main>, in "
                     "un riquadro intitolato \"Quote dell'ultimo concorso\"."));
  const QCommandLineOption jackpotInLatest(
      QStringLiteral("jackpot-ultima"),
      QStringLiteral("Il jackpot dell'estrazione senza la sua classe (\"jackpot\"); quello dell'ultima estrazione in "
                     "cima al <main>, in un riquadro intitolato \"Ultima estrazione\"."));
  const QCommandLineOption winnersCount(
      QStringLiteral("vincitori-conteggio"),
      QStringLiteral("Il totale dei vincitori scritto in un <div class=\"valore conteggio\">, senza \"elem2\"."));
  const QCommandLineOption afterArticle(
      QStringLiteral("dopo-articolo"),
      QStringLiteral("Le tabelle dei premi dell'estrazione (premi), o anche il suo riepilogo e il montepremi (tutto), "
                     "dopo il suo articolo nello stesso <main>."),
      QStringLiteral("premi|tutto"));
  // The suffixes may come in any order and together, as in 63:premi:cache. They are read by the
  // same code as those of --sbagliata, which accepts only the first of them.
  const QCommandLineOption wrongOnce(
      QStringLiteral("sbagliata-una-volta"),
      QStringLiteral("La pagina dell'estrazione N sbagliata una volta, poi giusta: ogni numero (anche Jolly e "
                     "SuperStar) uno più alto; con \":premi\" un vincitore e un euro in più in ogni categoria. Con "
                     "\":cache\" sbagliata a ogni richiesta che non chiede di saltare le cache (come una cache "
                     "davanti al sito che tiene la pagina presa una volta); con \":richiesta=K\" giusta a ogni "
                     "richiesta ma alla K-esima; con --anno-sbagliata solo nell'anno dato."),
      QStringLiteral("N[:premi][:cache][:richiesta=K]"));
  const QCommandLineOption wrongAlways(
      QStringLiteral("sbagliata"),
      QStringLiteral("La pagina dell'estrazione N sbagliata a ogni richiesta, come un sito che la pubblica sbagliata "
                     "e la corregge più tardi (riavviando il sito senza l'opzione): ogni numero uno più alto; con "
                     "\":premi\" un vincitore e un euro in più in ogni categoria; con --anno-sbagliata solo "
                     "nell'anno dato."),
      QStringLiteral("N[:premi]"));
  const QCommandLineOption rateLimit(
      QStringLiteral("limite-richieste"),
      QStringLiteral("Un sito che limita le richieste: oltre N richieste in un secondo qualsiasi (con \"/minuto\": in "
                     "un minuto qualsiasi; contate anche quelle rifiutate) risponde 429 (troppe richieste) con "
                     "\"Retry-After: 1\", o con l'ATTESA data in secondi, o senza Retry-After con \":-\", e non "
                     "serve nulla."),
      QStringLiteral("N[/minuto][:attesa|:-]"));
  const QCommandLineOption bursts(
      QStringLiteral("rifiuti-a-raffiche"),
      QStringLiteral("Un sito che rifiuta ogni richiesta (429, senza Retry-After) per S secondi ogni OGNI secondi, "
                     "contati dal suo avvio (con \":estrazioni\", dalla prima richiesta della pagina di "
                     "un'estrazione), e il resto del tempo serve tutto: \"3:10\", \"8:20:estrazioni\". Con "
                     "--limite-richieste, l'uno e l'altro."),
      QStringLiteral("S:OGNI[:estrazioni]"));
  const QCommandLineOption emptyCategories(
      QStringLiteral("categorie-vuote"),
      QStringLiteral("La pagina dell'estrazione N mostra vuote (€ 0,00 e 0 vincitori) le CATEGORIE date, come un sito "
                     "che pubblica i premi un po' alla volta, a ogni richiesta: \"superstar\" (le sei categorie "
                     "SuperStar), \"principali\" (2, 3, 4, 5, 6 punti e 5+1) o un elenco come \"6,5p,5\" (anche "
                     "0ss..5ss); con --anno-sbagliata solo nell'anno dato."),
      QStringLiteral("N:categorie"));
  const QCommandLineOption poolInLire(
      QStringLiteral("montepremi-in-lire"),
      QStringLiteral("Le pagine delle estrazioni prima dell'euro intitolano il montepremi \"Montepremi totale "
                     "(lire)\"."));
  const QCommandLineOption noPrizes(
      QStringLiteral("premi-non-pubblicati"),
      QStringLiteral("La pagina dell'estrazione N senza premi a ogni richiesta, come il sito la mostra pochi minuti "
                     "dopo l'estrazione: ogni categoria a € 0,00 senza vincitori e i totali a 0, con i numeri, il "
                     "jackpot e il montepremi; con --anno-sbagliata solo nell'anno dato."),
      QStringLiteral("N"));
  // Every option declared above has to be in this list as well: the parser rejects on the command
  // line what was not added to it, and isSet and value find nothing for it. Forgetting one
  // compiles without complaint.
  cli.addOptions({port, history, version, rateLimit, euro, charset, cut, swap, huge, errorReply, redirect, badChunk, reset, bare, noHeading,
                  noParagraph, unwon, identity, newest, previous, next, years, header, portal, noArticle, wrongPage,
                  ticker, layout, nextFirst, title, yearForm, noSuperStar, latestPrizes, latestSummary, otherArticle,
                  promo, headingInHeader, alongside, previousSection, summaryOpen, nextJackpot, ascending,
                  promoConcorso, nextSummary, nextPrizes, otherNumbers, latestUnnamed, hiddenCopies, labelBlanks,
                  poolInLatest, jackpotInLatest, winnersCount, afterArticle, insteadLater, insteadAside, wrongYear,
                  bareBoxes, lastFive, lastFiveJackpot, poolAside, wrongOnce, wrongAlways, emptySuperStar, zeroValue, noPrizes,
                  bursts, emptyCategories, poolInLire});
  // Ends the program by itself for --help, for an unknown option and for an option whose value is
  // missing, so the code below only meets declared options. Whether a value makes sense is left to
  // the checks that follow.
  cli.process(app);
  // The sink does nothing with the lines it receives, which keeps the terminal to what this
  // program prints itself: the address, the command and the paths requested. It is set before the
  // history is loaded, so that what is logged while loading goes the same way.
  Log::SetSink([](const QString&) {});

  ResultsSite site;
  QString error;
  // The site is of no use without draws, so a failed load ends the program here with the message
  // LoadHistory left in error, before any option about faults is looked at.
  if (!site.LoadHistory(cli.value(history), &error)) {
    std::fprintf(stderr, "quintora-results-site: %s\n", qPrintable(error));
    return 1;
  }
  site.Versione = cli.value(version);
  // Prints the message to standard error and gives back 1, so that a check can both explain itself
  // and leave main in one statement: return fail(...). The messages name the option and the forms
  // it accepts.
  auto fail = [](const QString& what) {
    std::fprintf(stderr, "quintora-results-site: %s\n", qPrintable(what));
    return 1;
  };
  // "percorso:byte" with a number of bytes.
  auto pathAndBytes = [](const QString& value, QString* path, qint64* bytes) {
    // The last colon is the separator, so a path may hold colons of its own: "/a:b:20" gives the
    // path "/a:b" and 20 bytes.
    const qsizetype colon = value.lastIndexOf(u':');
    // Stays false when there is no colon or when the colon comes first, because the conversion is
    // then not tried at all: a missing number and an empty path are both refused this way.
    bool ok = false;
    *bytes = colon > 0 ? value.mid(colon + 1).toLongLong(&ok) : 0;
    *path = value.left(colon);
    // Zero is accepted: a reply may be cut before the first byte of its body. The path and the
    // number have been written even when this is false, so a caller has to give up on false and
    // not go on with them, as all four do.
    return ok && *bytes >= 0;
  };
  // The default word falls through every branch and leaves the field as the class set it; only a
  // word that is none of the three reaches the error. The checks of --codifica, --identita,
  // --contenuto and --titolo are built the same way.
  const QString euroMode = cli.value(euro);
  if (euroMode == QLatin1String("nome")) site.faults.euro = ResultsSite::Faults::Euro::NamedEntity;
  else if (euroMode == QLatin1String("numero")) site.faults.euro = ResultsSite::Faults::Euro::NumericEntity;
  else if (euroMode != QLatin1String("segno")) return fail(QStringLiteral("--euro: segno, nome o numero."));
  const QString charsetMode = cli.value(charset);
  if (charsetMode == QLatin1String("utf8-come-latin1"))
    site.faults.charset = ResultsSite::Faults::Charset::Utf8LabelledLatin1;
  else if (charsetMode == QLatin1String("cp1252-come-utf8"))
    site.faults.charset = ResultsSite::Faults::Charset::Cp1252LabelledUtf8;
  else if (charsetMode != QLatin1String("utf8"))
    return fail(QStringLiteral("--codifica: utf8, utf8-come-latin1 o cp1252-come-utf8."));
  // The helper writes straight into the fields of the fault and runs only when the option is set;
  // otherwise the path stays empty and the number 0, as the class leaves them.
  if (cli.isSet(cut) && !pathAndBytes(cli.value(cut), &site.faults.cutPath, &site.faults.cutAfter))
    return fail(QStringLiteral("--taglia: percorso:byte."));
  if (cli.isSet(huge) && !pathAndBytes(cli.value(huge), &site.faults.hugePath, &site.faults.hugeBytes))
    return fail(QStringLiteral("--gonfia: percorso:byte."));
  // The value is read from its end, since the path may hold colons while the count and the status
  // cannot. "/estrazioni/2026:2:503" gives the status 503 and 2 requests for the path
  // "/estrazioni/2026"; "/estrazioni/2026:2" gives 2 requests and the status 500; "/a:b:2" has
  // three parts as well, but its last is one character long, so it is a count and the path is
  // "/a:b".
  if (cli.isSet(errorReply)) {
    // "percorso:volte" or "percorso:volte:stato", the status an error one.
    const QStringList parts = cli.value(errorReply).split(u':');
    // Starts as the answer to whether there are enough parts, and is then overwritten by the
    // conversion of the count. With a single part the count is never looked up, so the index below
    // cannot fall outside the list.
    bool okTimes = parts.size() >= 2, okStatus = true;
    // What makes the last part a status is its length of three characters, given at least three
    // parts. So a count of three digits needs the status written after it when the path holds a
    // colon: in "/a:b:100" the 100 is taken as a status and "b" as the count, which is refused.
    const bool withStatus = parts.size() >= 3 && parts.last().size() == 3;
    site.faults.errorStatus = withStatus ? parts.last().toInt(&okStatus) : 500;
    // The count stands last, or last but one when a status follows it. The same choice between 1
    // and 2 decides in the next line how many parts at the end do not belong to the path, so the
    // two have to change together.
    site.faults.errorTimes = okTimes ? parts.at(parts.size() - (withStatus ? 2 : 1)).toInt(&okTimes) : 0;
    site.faults.errorPath = parts.mid(0, parts.size() - (withStatus ? 2 : 1)).join(u':');
    // The status has to be one of the errors from 400 to 599, or 0, written "000" so that it has
    // the three characters of a status, for a connection closed without a reply. A count of 0
    // passes, as it means every request.
    if (!okTimes || !okStatus || site.faults.errorTimes < 0 ||
        (site.faults.errorStatus != 0 && (site.faults.errorStatus < 400 || site.faults.errorStatus > 599)) ||
        site.faults.errorPath.isEmpty())
      return fail(QStringLiteral("--errore: percorso:volte, con \":stato\" (da 400 a 599, o 000: nessuna risposta) se "
                                 "serve."));
  }
  if (cli.isSet(badChunk) &&
      !pathAndBytes(cli.value(badChunk), &site.faults.badChunkPath, &site.faults.badChunkAfter))
    return fail(QStringLiteral("--blocco-errato: percorso:byte."));
  if (cli.isSet(reset) && !pathAndBytes(cli.value(reset), &site.faults.resetPath, &site.faults.resetAfter))
    return fail(QStringLiteral("--azzera: percorso:byte."));
  // The plain switches are copied without a test of their own: false is what isSet says for an
  // option left out, and also what these fields start with.
  site.faults.contractOnly = cli.isSet(bare);
  site.faults.noHeading = cli.isSet(noHeading);
  site.faults.noDrawParagraph = cli.isSet(noParagraph);
  // The test is isSet and not an empty value, because an empty text is a meaningful choice here;
  // without the option the optional field stays unset.
  if (cli.isSet(unwon)) site.faults.unwonPrize = cli.value(unwon);
  const QString identityMode = cli.value(identity);
  if (identityMode == QLatin1String("estesa")) site.faults.identity = ResultsSite::Faults::Identity::Long;
  else if (identityMode == QLatin1String("attributi")) site.faults.identity = ResultsSite::Faults::Identity::Attributes;
  else if (identityMode != QLatin1String("breve")) return fail(QStringLiteral("--identita: breve, estesa o attributi."));
  using F = ResultsSite::Faults;
  // A word that is none of the three ends the program instead of being passed over, so a mistyped
  // option cannot quietly give an ordinary page and a trial that proves nothing. The other options
  // with a set of words do the same.
  if (cli.isSet(newest)) {
    const QString where = cli.value(newest);
    if (where == QLatin1String("prima")) site.faults.newestBox = F::NewestBox::CellsBefore;
    else if (where == QLatin1String("dopo")) site.faults.newestBox = F::NewestBox::CellsAfter;
    else if (where == QLatin1String("righe")) site.faults.newestBox = F::NewestBox::RowsAfter;
    else return fail(QStringLiteral("--ultime: prima, dopo o righe."));
  }
  site.faults.previousLink = cli.isSet(previous);
  site.faults.nextBanner = cli.isSet(next);
  site.faults.yearSelector = cli.isSet(years);
  site.faults.siteHeader = cli.isSet(header);
  site.faults.portalHeading = cli.isSet(portal);
  site.faults.noArticle = cli.isSet(noArticle);
  if (cli.isSet(wrongPage)) {
    const QString value = cli.value(wrongPage);
    // Everything after the first colon, so "63:precedente:x" gives "precedente:x", matches no kind
    // and is refused. With "63" alone the kind is empty and wrongPage keeps its initial value,
    // Newest.
    const QString kind = value.section(u':', 1);
    bool ok = false;
    // Sets ok from the number first; the branches below can only lower it to false, never raise it
    // again, so a known kind does not make up for a bad number. The test after the chain covers
    // both.
    site.faults.wrongPageFor = value.section(u':', 0, 0).toInt(&ok);
    if (kind == QLatin1String("precedente")) site.faults.wrongPage = F::WrongPage::PreviousUnderItsTitle;
    else if (kind == QLatin1String("successiva")) site.faults.wrongPage = F::WrongPage::Next;
    else if (kind == QLatin1String("valori-precedente")) site.faults.wrongPage = F::WrongPage::PreviousUnderOwnHeading;
    else if (kind == QLatin1String("numeri-successiva")) site.faults.wrongPage = F::WrongPage::NextNumbers;
    else if (kind == QLatin1String("premi-successiva")) site.faults.wrongPage = F::WrongPage::NextPrizes;
    else if (kind == QLatin1String("riepilogo-successiva")) site.faults.wrongPage = F::WrongPage::NextSummary;
    else if (kind == QLatin1String("numeri-ultima")) site.faults.wrongPage = F::WrongPage::NewestNumbersInstead;
    else if (kind == QLatin1String("premi-ultima")) site.faults.wrongPage = F::WrongPage::NewestPrizesInstead;
    else if (kind == QLatin1String("riepilogo-ultima")) site.faults.wrongPage = F::WrongPage::NewestSummaryInstead;
    else if (kind.startsWith(QLatin1String("dopo-"))) {
      // Set for any kind beginning with "dopo-", before the element is known; an element that is
      // none of the three makes ok false, and the program ends before this half choice is used.
      site.faults.wrongPage = F::WrongPage::NewestAfterSelfClosing;
      if (kind == QLatin1String("dopo-script")) site.faults.selfClosing = F::SelfClosing::Script;
      else if (kind == QLatin1String("dopo-textarea")) site.faults.selfClosing = F::SelfClosing::Textarea;
      else if (kind == QLatin1String("dopo-title")) site.faults.selfClosing = F::SelfClosing::Title;
      else ok = false;
    } else if (!kind.isEmpty()) ok = false;
    // Draw numbers start at 1. The value 0 is the one the field has when the fault is off, so
    // accepting it would leave the site without the fault the user asked for.
    if (!ok || site.faults.wrongPageFor < 1)
      return fail(QStringLiteral("--pagina-sbagliata: un numero di concorso, con \":precedente\", \":successiva\", "
                                 "\":valori-precedente\", \":numeri-successiva\", \":premi-successiva\", "
                                 "\":riepilogo-successiva\", \":numeri-ultima\", \":premi-ultima\", "
                                 "\":riepilogo-ultima\", \":dopo-script\", \":dopo-textarea\" o \":dopo-title\"."));
  }
  // Refuses 0 although the field allows it: 0 means the site's newest draw, which is what leaving
  // the option out already gives.
  if (cli.isSet(insteadLater)) {
    bool ok = false;
    site.faults.insteadLater = cli.value(insteadLater).toInt(&ok);
    if (!ok || site.faults.insteadLater < 1) return fail(QStringLiteral("--riquadro-di: un numero di estrazioni, 1 o più."));
  }
  site.faults.insteadInAside = cli.isSet(insteadAside);
  // One year is copied to six faults: the wrong page, the page wrong for a while (or at every
  // request), the empty SuperStar, the value at 0, the prizes not published and the empty
  // categories. Without the option the six fields stay at 0, which means any year. A new fault for
  // a single draw that should obey --anno-sbagliata needs its own line here. --scambia has no year
  // and is not narrowed.
  if (cli.isSet(wrongYear)) {
    bool ok = false;
    site.faults.wrongPageYear = cli.value(wrongYear).toInt(&ok);
    if (!ok || site.faults.wrongPageYear < 1997) return fail(QStringLiteral("--anno-sbagliata: un anno, dal 1997."));
    site.faults.wrongOnceYear = site.faults.wrongPageYear;
    site.faults.emptySuperStarYear = site.faults.wrongPageYear;
    site.faults.zeroYear = site.faults.wrongPageYear;
    site.faults.noPrizesYear = site.faults.wrongPageYear;
    site.faults.emptyCategoriesYear = site.faults.wrongPageYear;
  }
  // Both options write the same draw number and the same switch for prizes, so given together one
  // would have to be dropped without a word.
  if (cli.isSet(wrongOnce) && cli.isSet(wrongAlways))
    return fail(QStringLiteral("--sbagliata-una-volta e --sbagliata non vanno insieme."));
  // One reader for two options: they differ in the value of wrongAlways and in the suffixes
  // allowed. "63:premi:richiesta=3" after --sbagliata-una-volta gives draw 63, the wrong prizes in
  // place of the wrong numbers, and only the third request served wrong.
  if (cli.isSet(wrongOnce) || cli.isSet(wrongAlways)) {
    const bool always = cli.isSet(wrongAlways);
    const QStringList parts = cli.value(always ? wrongAlways : wrongOnce).split(u':');
    bool ok = false;
    site.faults.wrongOnceFor = parts.first().toInt(&ok);
    // Set from the option in use before the suffixes are read; with --sbagliata the suffixes
    // "cache" and "richiesta=" fall to the last branch and are refused, as a page wrong at every
    // request has no use for a choice of requests.
    site.faults.wrongAlways = always;
    for (const QString& part : parts.mid(1)) {
      if (part == QLatin1String("premi")) {
        site.faults.wrongOncePrizes = true;
      } else if (part == QLatin1String("cache") && !always) {
        site.faults.wrongOnceCached = true;
      } else if (part.startsWith(QLatin1String("richiesta=")) && !always) {
        // The conversion has a flag of its own, joined to ok and not written over it: a valid K
        // must not hide a draw number that was refused before it. The 10 skipped characters are
        // "richiesta=", so "richiesta=3" leaves "3".
        bool number = false;
        site.faults.wrongOnceRequest = part.mid(10).toInt(&number);
        ok = ok && number && site.faults.wrongOnceRequest >= 1;
      } else {
        ok = false;
      }
    }
    if (!ok || site.faults.wrongOnceFor < 1)
      return fail(always ? QStringLiteral("--sbagliata: un numero di concorso, con \":premi\" se serve.")
                         : QStringLiteral("--sbagliata-una-volta: un numero di concorso, con \":premi\", \":cache\" "
                                          "e \":richiesta=K\" se serve."));
  }
  site.faults.latestBoxesBare = cli.isSet(bareBoxes);
  if (cli.isSet(lastFive)) {
    const QString how = cli.value(lastFive);
    if (how == QLatin1String("titolo")) site.faults.lastFive = F::LastFive::Captioned;
    else if (how == QLatin1String("archivio")) site.faults.lastFive = F::LastFive::Uncaptioned;
    else return fail(QStringLiteral("--ultimi-cinque: titolo o archivio."));
  }
  // Copied whether or not --ultimi-cinque is given, but it only adds to the rows of that table.
  site.faults.lastFiveJackpot = cli.isSet(lastFiveJackpot);
  site.faults.poolAside = cli.isSet(poolAside);
  if (cli.isSet(ticker)) {
    const QString how = cli.value(ticker);
    if (how == QLatin1String("titolo")) site.faults.ticker = F::Ticker::WithHeading;
    else if (how == QLatin1String("nuda")) site.faults.ticker = F::Ticker::Bare;
    else return fail(QStringLiteral("--ultima-estrazione: titolo o nuda."));
  }
  // Read without isSet because the option has a default word, "articolo", which matches none of
  // the branches that set a layout and leaves the field at Article.
  const QString where = cli.value(layout);
  if (where == QLatin1String("main")) site.faults.layout = F::Layout::MainWithBox;
  else if (where == QLatin1String("sezione")) site.faults.layout = F::Layout::Section;
  else if (where == QLatin1String("main-semplice")) site.faults.layout = F::Layout::Main;
  else if (where != QLatin1String("articolo"))
    return fail(QStringLiteral("--contenuto: articolo, main, sezione o main-semplice."));
  site.faults.latestPrizes = cli.isSet(latestPrizes);
  site.faults.latestSummary = cli.isSet(latestSummary);
  site.faults.latestAlongside = cli.isSet(alongside);
  if (cli.isSet(otherArticle)) {
    const QString when = cli.value(otherArticle);
    if (when == QLatin1String("prima")) site.faults.otherArticle = F::OtherArticle::Before;
    else if (when == QLatin1String("dopo")) site.faults.otherArticle = F::OtherArticle::After;
    else return fail(QStringLiteral("--altro-articolo: prima o dopo."));
  }
  if (cli.isSet(promo)) {
    const QString tag = cli.value(promo);
    if (tag == QLatin1String("div")) site.faults.promo = F::Promo::Div;
    else if (tag == QLatin1String("section")) site.faults.promo = F::Promo::Section;
    else if (tag == QLatin1String("aside")) site.faults.promo = F::Promo::Aside;
    else return fail(QStringLiteral("--riquadro-altra: div, section o aside."));
  }
  site.faults.headingInHeader = cli.isSet(headingInHeader);
  if (cli.isSet(previousSection)) {
    // Hides, for the length of this block, the variable of the same name that holds the word of
    // --contenuto.
    const QString where = cli.value(previousSection);
    if (where == QLatin1String("prima")) site.faults.previousSection = F::PreviousSection::BeforeSummary;
    else if (where == QLatin1String("dopo")) site.faults.previousSection = F::PreviousSection::AfterPrizes;
    else return fail(QStringLiteral("--sezione-precedente: prima o dopo."));
  }
  site.faults.summaryLeftOpen = cli.isSet(summaryOpen);
  site.faults.nextJackpot = cli.isSet(nextJackpot);
  site.faults.ascendingPrizes = cli.isSet(ascending);
  site.faults.promoConcorso = cli.isSet(promoConcorso);
  // "intitolato" or "nudo" for a box of the next draw alone.
  auto nextBox = [&](const QCommandLineOption& option, F::NextBox* box, const char* name) {
    // True means that main may go on, and an option left out is no error, so the box stays None.
    if (!cli.isSet(option)) return true;
    const QString how = cli.value(option);
    // An unknown word prints its message through fail, whose result of 1 compared with 0 gives
    // false: the comparison only turns the exit status into the bool that this helper returns. The
    // message is built from the name passed in, which therefore has to be the option's own name.
    if (how == QLatin1String("intitolato")) *box = F::NextBox::Captioned;
    else if (how == QLatin1String("nudo")) *box = F::NextBox::Bare;
    else return fail(QStringLiteral("--%1: intitolato o nudo.").arg(QString::fromLatin1(name))) == 0;
    return true;
  };
  // The message has already been printed inside the helper, so only the exit status is left to
  // give.
  if (!nextBox(nextSummary, &site.faults.nextSummary, "riepilogo-prossima")) return 1;
  if (!nextBox(nextPrizes, &site.faults.nextPrizes, "quote-prossima")) return 1;
  if (cli.isSet(otherNumbers)) {
    const QString how = cli.value(otherNumbers);
    if (how == QLatin1String("ultimo")) site.faults.otherNumbers = F::OtherNumbers::NextLatest;
    else if (how == QLatin1String("giorno")) site.faults.otherNumbers = F::OtherNumbers::NextDay;
    else if (how == QLatin1String("nudi")) site.faults.otherNumbers = F::OtherNumbers::NextBare;
    else if (how == QLatin1String("precedente")) site.faults.otherNumbers = F::OtherNumbers::PreviousDay;
    else return fail(QStringLiteral("--numeri-altra: ultimo, giorno, nudi o precedente."));
  }
  site.faults.latestUnnamed = cli.isSet(latestUnnamed);
  site.faults.hiddenCopies = cli.isSet(hiddenCopies);
  site.faults.poolInLatestBox = cli.isSet(poolInLatest);
  site.faults.jackpotInLatestBox = cli.isSet(jackpotInLatest);
  site.faults.winnersWithoutElem2 = cli.isSet(winnersCount);
  if (cli.isSet(afterArticle)) {
    const QString how = cli.value(afterArticle);
    if (how == QLatin1String("premi")) site.faults.afterArticle = F::AfterArticle::Prizes;
    else if (how == QLatin1String("tutto")) site.faults.afterArticle = F::AfterArticle::All;
    else return fail(QStringLiteral("--dopo-articolo: premi o tutto."));
  }
  // The ordinary single blank has no word of its own here: it is what the pages use when the
  // option is left out.
  if (cli.isSet(labelBlanks)) {
    const QString how = cli.value(labelBlanks);
    if (how == QLatin1String("nbsp")) site.faults.labelBlank = F::LabelBlank::Nbsp;
    else if (how == QLatin1String("doppi")) site.faults.labelBlank = F::LabelBlank::Two;
    else return fail(QStringLiteral("--spazi-etichette: nbsp o doppi."));
  }
  site.faults.nextHeadingFirst = cli.isSet(nextFirst);
  const QString titleMode = cli.value(title);
  if (titleMode == QLatin1String("generico")) site.faults.title = F::Title::Generic;
  else if (titleMode == QLatin1String("altro")) site.faults.title = F::Title::Other;
  else if (titleMode != QLatin1String("proprio")) return fail(QStringLiteral("--titolo: proprio, generico o altro."));
  if (cli.isSet(yearForm)) {
    const QString form = cli.value(yearForm);
    if (form == QLatin1String("anno-intero")) site.faults.yearForm = F::YearForm::FullYear;
    else if (form == QLatin1String("spazi")) site.faults.yearForm = F::YearForm::Spaced;
    else return fail(QStringLiteral("--anno-illeggibile: anno-intero o spazi."));
  }
  // As with --non-vinte, an empty text is a choice of its own and is told from an option left out
  // by isSet.
  if (cli.isSet(noSuperStar)) site.faults.noSuperStar = cli.value(noSuperStar);
  if (cli.isSet(emptySuperStar)) {
    const QString value = cli.value(emptySuperStar);
    // The first colon separates, so the text may hold others. Without a colon the index is -1, for
    // which left gives the whole value: "63" is draw 63 with an empty cell, "63:0" is draw 63 with
    // a 0 in the cell.
    const qsizetype colon = value.indexOf(u':');
    bool ok = false;
    site.faults.emptySuperStarFor = value.left(colon).toInt(&ok);
    if (!ok || site.faults.emptySuperStarFor < 1) return fail(QStringLiteral("--superstar-vuota: N[:testo]."));
    site.faults.emptySuperStarText = colon < 0 ? QString() : value.mid(colon + 1);
  }
  // The value is a count, perhaps with "/minuto", then perhaps a wait. "30/minuto:-" gives 30
  // requests in any 60000 ms and no Retry-After; "5:0" gives 5 in any second and a Retry-After of
  // 0; "5" alone keeps the window of 1000 ms and the wait of 1 second that the class starts with.
  if (cli.isSet(rateLimit)) {
    const QStringList parts = cli.value(rateLimit).split(u':');
    bool ok = false, okWait = true;
    QString quante = parts.first();
    // Tested on the part before the colon, so the unit belongs to the count and not to the wait.
    // The seven characters taken off are "/minuto", the slash included, which leaves only digits
    // for the conversion.
    if (quante.endsWith(QLatin1String("/minuto"))) {
      site.faults.rateWindowMs = 60000;
      quante.chop(7);
    }
    site.faults.rateLimit = quante.toInt(&ok);
    // (":-": no Retry-After at all.)
    if (parts.size() == 2)
      site.faults.rateRetryAfter = parts.last() == QLatin1String("-") ? -1 : parts.last().toInt(&okWait);
    // A negative wait is how the field says that no Retry-After is sent, so it may come only from
    // the "-" sign: "5:-3" converts well, but is refused here. More than two parts are refused as
    // well, because the wait is read only when there are exactly two.
    if (!ok || !okWait || parts.size() > 2 || site.faults.rateLimit < 1 ||
        (site.faults.rateRetryAfter < 0 && parts.last() != QLatin1String("-")))
      return fail(QStringLiteral("--limite-richieste: N (1 o più richieste al secondo, o \"N/minuto\"), con "
                                 "\":attesa\" (secondi di Retry-After, 0 o più) o \":-\" (senza Retry-After) se "
                                 "serve."));
  }
  // "3:10" makes the site refuse everything for 3000 ms out of every 10000 ms; "8:20:estrazioni"
  // does so for 8000 out of 20000, counted from the first request of a draw's page.
  if (cli.isSet(bursts)) {
    const QStringList parts = cli.value(bursts).split(u':');
    bool okRefuse = false, okPeriod = false;
    // The method value gives an empty string for a part that is not there, where at would stop the
    // program; the empty string then fails the conversion, so "3" alone is refused through
    // okPeriod.
    const int refuse = parts.value(0).toInt(&okRefuse), period = parts.value(1).toInt(&okPeriod);
    const bool fromDraws = parts.size() == 3 && parts.last() == QLatin1String("estrazioni");
    // The refusal has to be shorter than the period: if they were equal the site would never serve
    // anything. Three parts are accepted only when the third is exactly the word "estrazioni".
    if ((parts.size() != 2 && !fromDraws) || !okRefuse || !okPeriod || refuse < 1 || period <= refuse)
      return fail(QStringLiteral("--rifiuti-a-raffiche: S:OGNI[:estrazioni], secondi, S almeno 1 e meno di OGNI."));
    site.faults.burstRefuseMs = refuse * 1000;
    site.faults.burstPeriodMs = period * 1000;
    site.faults.burstsFromFirstDetail = fromDraws;
    // Has to come after burstsFromFirstDetail is set, since it reads that field to decide whether
    // the count begins now or waits for the first request of a draw's page. Without this call the
    // count would run from the making of the site, and the third part of the value would have no
    // effect, as the site starts out with its count already begun.
    site.RestartBursts();
  }
  if (cli.isSet(emptyCategories)) {
    const QString value = cli.value(emptyCategories);
    // Without a colon the list stays empty and is refused below: here, unlike with
    // --superstar-vuota, the second part cannot be left out.
    const qsizetype colon = value.indexOf(u':');
    bool ok = false;
    site.faults.emptyCategoriesFor = value.left(colon).toInt(&ok);
    const QString which = colon < 0 ? QString() : value.mid(colon + 1);
    QStringList categories;
    if (which == QLatin1String("superstar"))
      categories = {"0ss", "1ss", "2ss", "3ss", "4ss", "5ss"};
    else if (which == QLatin1String("principali"))
      categories = {"2", "3", "4", "5", "6", "5p"};
    else
      categories = which.split(u',', Qt::SkipEmptyParts);
    // (The categories a page shows: all but the last two of the archive's.)
    const auto& keys = mDrawStoring::kCategoryKeys;
    // The test for an empty list has to be there, because all_of is true of an empty list: "63:"
    // or "63:," would otherwise pass with nothing to empty. The comparison is exact, so a blank
    // after a comma ("6, 5p") or a capital letter makes the list unknown. The two named groups go
    // through the same check, which would show it if the keys of the archive changed.
    const bool known = !categories.isEmpty() && std::all_of(categories.cbegin(), categories.cend(), [&](const QString& c) {
      return std::any_of(keys.cbegin(), keys.cend() - 2, [&](const char* k) { return c == QLatin1String(k); });
    });
    if (!ok || site.faults.emptyCategoriesFor < 1 || !known)
      return fail(QStringLiteral("--categorie-vuote: N:superstar, N:principali o N:elenco (2, 3, 4, 5, 6, 5p, 0ss ... "
                                 "5ss, separate da virgole)."));
    // Stored only once the whole list is known, so the site never holds a category that it cannot
    // find.
    site.faults.emptyCategories = categories;
  }
  site.faults.poolLabelInLire = cli.isSet(poolInLire);
  if (cli.isSet(noPrizes)) {
    bool ok = false;
    site.faults.noPrizesFor = cli.value(noPrizes).toInt(&ok);
    if (!ok || site.faults.noPrizesFor < 1) return fail(QStringLiteral("--premi-non-pubblicati: un numero di concorso."));
  }
  // The key is checked against the full list of detail keys, so a misspelt one is refused here and
  // does not end as a fault that changes nothing. Each run can set one key of one draw to 0.
  if (cli.isSet(zeroValue)) {
    const QString value = cli.value(zeroValue);
    const qsizetype colon = value.indexOf(u':');
    bool ok = false;
    site.faults.zeroFor = value.left(colon).toInt(&ok);
    site.faults.zeroKey = colon < 0 ? QString() : value.mid(colon + 1);
    const auto& keys = mDrawStoring::kDetailKeys;
    const bool known = std::any_of(keys.cbegin(), keys.cend(), [&](const char* k) {
      return site.faults.zeroKey == QLatin1String(k);
    });
    if (!ok || site.faults.zeroFor < 1 || !known) return fail(QStringLiteral("--valore-zero: N:chiave."));
  }
  // This number is not tied to a year, and --anno-sbagliata does not change that: the year pages
  // link the draw with this number to the next draw's page in every year that has it.
  if (cli.isSet(swap)) {
    bool ok = false;
    site.faults.swappedDraw = cli.value(swap).toInt(&ok);
    if (!ok || site.faults.swappedDraw < 1) return fail(QStringLiteral("--scambia: un numero di concorso."));
  }
  if (cli.isSet(redirect)) {
    const QString value = cli.value(redirect);
    // The first equals sign separates, so the address may hold others, as in a query: "/a=/b?c=1"
    // sends the path "/a" to "/b?c=1". The path itself therefore cannot hold one. An index of 0 or
    // less means an empty path or no sign at all, and both are refused.
    const qsizetype eq = value.indexOf(u'=');
    if (eq <= 0) return fail(QStringLiteral("--reindirizza: percorso=indirizzo."));
    site.faults.redirectPath = value.left(eq);
    site.faults.redirectTo = value.mid(eq + 1);
  }
  bool ok = false;
  const int p = cli.value(port).toInt(&ok);
  // The range is tested before the conversion to 16 bits and before Listen is tried: 70000 would
  // otherwise wrap to 4464 and the site would open on a port nobody asked for. The order of the
  // conditions guarantees it, as the last one is evaluated only when the others have let the
  // number through.
  if (!ok || p < 0 || p > 65535 || !site.Listen(static_cast<quint16>(p))) {
    // Prints the port as it was typed, not the converted number, which is 0 when the text was no
    // number at all.
    std::fprintf(stderr, "quintora-results-site: impossibile ascoltare su 127.0.0.1:%s\n",
                 qPrintable(cli.value(port)));
    return 1;
  }
  // Setting this after Listen loses no request: connections are handed over by the event loop,
  // which starts only at the end of main.
  site.onRequest = [](const QString& path) {
    std::printf("GET %s\n", qPrintable(path));
    // Standard output to a file or a pipe is held back in blocks, and a site stopped by a signal
    // would lose what was still waiting; flushing each line keeps the list of requests complete
    // and in step with the download being tried.
    std::fflush(stdout);
  };
  // Has to follow Listen: with port 0 the system picks the port, and only then can the address
  // carry it. The number of draws is cast because its type changes with the platform, while %lld
  // wants a long long.
  std::printf("Sito dei risultati su %s (%lld estrazioni, versione %s)\n", qPrintable(site.BaseUrl()),
              static_cast<long long>(site.Draws().size()), qPrintable(site.Versione));
  // The program of this build, in a data folder of its own: the player's
  // archive, saved systems and log stay as they are.
  const QString programma = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quintora"));
  // The folder is made by a command of its own, joined with "&&", so if mktemp fails the program
  // is not started with its data under "/dati". The address appears twice, for the results and for
  // the product site, since this one server plays both. Address and program path go through
  // PerLaShell, so that a build folder with a blank in its name still gives a command that can be
  // pasted. The three %s follow the order of the arguments.
  std::printf("Avvia il programma con il comando qui sotto: tiene i suoi dati in una cartella nuova ($prova/dati), e "
              "il tuo archivio, i tuoi sistemi salvati e il tuo registro restano come sono.\n"
              "  prova=$(mktemp -d) && XDG_DATA_HOME=\"$prova/dati\" QUINTORA_RESULTS_URL=%s QUINTORA_SITE_URL=%s %s\n"
              "Per un archivio a cui mancano le ultime estrazioni, da scaricare dal sito, vedi nel README la "
              "sezione \"Trying the download against the local results site\" (e docs/results-site.md).\n",
              qPrintable(PerLaShell(site.BaseUrl())), qPrintable(PerLaShell(site.BaseUrl())),
              qPrintable(PerLaShell(programma)));
  // Sends out the address and the command before the event loop takes over, so that a script
  // reading them through a pipe does not wait for the buffer to fill.
  std::fflush(stdout);
  // Serves from here on: connections, delayed replies and bodies sent in pieces all depend on this
  // loop. Nothing in main asks it to end, so the site runs until it is stopped from outside.
  return app.exec();
}
