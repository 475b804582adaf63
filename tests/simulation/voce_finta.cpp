// A speech process for the tests, in place of quintora-voce: it speaks
// nothing and answers each text as its arguments say, in the program's line
// protocol (simulation/ProtocolloVoce.h).
//
//   --ritardi a,b,...  how long it keeps each text before it answers, in ms,
//                      the last value standing for the texts after it; -1
//                      keeps the text until the file given by --libera has
//                      one byte more than the texts so kept before it
//   --libera <file>    (the test adds a byte to let one text go)
//   --muti <n>         the first n answers are MUTO (unspoken), the rest DETTO
//   --muore-a <n>      ends (code 3) when text n (1 the first) comes, unanswered
//   --finisce-dopo <n> answers text n, then logs "finta: ultima" in the same
//                      write and ends at once (code 0)
//   --sorda            reads nothing more once it holds a text, as a process
//                      stuck in its engine
//
// Its log lines: "finta: avviata, descrittori <its open descriptors>" at its
// start and "finta: <text>" for each text, as it comes. The arguments the
// program adds (--genitore, --guardia-ms) are ignored. It ends at the end of
// its input.
#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using Orologio = std::chrono::steady_clock;

void Manda(const std::string& riga) {
  const std::string s = riga + "\n";
  if (::write(STDOUT_FILENO, s.data(), s.size()) != static_cast<ssize_t>(s.size())) std::_Exit(0);
}

long Dimensione(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

std::string Descrittori() {
  std::string out;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return "?";
  const int proprio = ::dirfd(d);
  std::vector<int> fds;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != proprio) fds.push_back(fd);
  }
  ::closedir(d);
  std::sort(fds.begin(), fds.end());
  for (int fd : fds) out += (out.empty() ? "" : " ") + std::to_string(fd);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<long> ritardi{0};
  std::string libera;
  long muti = 0, muoreA = 0, finisceDopo = 0;
  bool sorda = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : "";
    if (a == "--ritardi") {
      ritardi.clear();
      for (const char* p = v; *p;) {
        char* fine = nullptr;
        const long r = std::strtol(p, &fine, 10);
        if (fine == p) break;
        ritardi.push_back(r);
        p = *fine == ',' ? fine + 1 : fine;
      }
      if (ritardi.empty()) ritardi.push_back(0);
      ++i;
    } else if (a == "--libera") {
      libera = v;
      ++i;
    } else if (a == "--muti") {
      muti = std::atol(v);
      ++i;
    } else if (a == "--muore-a") {
      muoreA = std::atol(v);
      ++i;
    } else if (a == "--finisce-dopo") {
      finisceDopo = std::atol(v);
      ++i;
    } else if (a == "--sorda") {
      sorda = true;
    }
  }
  Manda("LOG finta: avviata, descrittori " + Descrittori());

  std::string letto;
  std::deque<std::string> coda;
  long ricevuti = 0, risposte = 0, liberati = 0;
  bool inCorso = false;
  long ritardo = 0;
  Orologio::time_point inizio;
  for (;;) {
    // The text held: answered when its time has come.
    if (inCorso) {
      bool pronto = Orologio::now() - inizio >= std::chrono::milliseconds(ritardo);
      if (ritardo < 0) {
        pronto = Dimensione(libera) > liberati;
        if (pronto) ++liberati;
      }
      if (pronto) {
        const std::string risposta = risposte++ < muti ? "MUTO" : "DETTO";
        if (risposte == finisceDopo) {
          Manda(risposta + "\nLOG finta: ultima");
          std::_Exit(0);
        }
        Manda(risposta);
        inCorso = false;
      }
    }
    if (!inCorso && !coda.empty()) {
      coda.pop_front();
      const size_t n = static_cast<size_t>(risposte);
      ritardo = n < ritardi.size() ? ritardi[n] : ritardi.back();
      inizio = Orologio::now();
      inCorso = true;
      continue;
    }
    if (inCorso && sorda) {
      ::usleep(10000);
      continue;
    }
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, inCorso ? 5 : -1) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) return 0;
    letto.append(buf, static_cast<size_t>(n));
    size_t fine;
    while ((fine = letto.find('\n')) != std::string::npos) {
      const std::string riga = letto.substr(0, fine);
      letto.erase(0, fine + 1);
      if (riga.rfind("DI ", 0) != 0) continue;
      ++ricevuti;
      if (ricevuti == muoreA) return 3;
      Manda("LOG finta: " + riga.substr(3));
      coda.push_back(riga.substr(3));
    }
  }
}
