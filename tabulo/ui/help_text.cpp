#include "tabulo/ui/help_text.h"

#include "tabulo/ui/app_identity.h"

namespace xv::tabulo {

QString help_title() { return QStringLiteral("Mała pomoc, ale zawsze pomoc ;-)"); }

QStringList help_lines() {
  return {
      QStringLiteral("Podaj odpowiednie scieżki dostępu do:"),
      QStringLiteral("a) pliku z bazą w formacie MS Access 2000"),
      QStringLiteral("b) wynikowego pliku XV1"),
      QString(),
      QStringLiteral("Pamiętaj o odpowiednim formacie bazy - musi w niej istnieć "),
      QStringLiteral("tabela o nazwie Dictionary, zawierająca następujące kolumny:"),
      QStringLiteral("- TitleLexon"),
      QStringLiteral("- TextLexon"),
      QStringLiteral("- Title"),
      QString(),
      QStringLiteral("UWAGA! Pobierane dane sa sortowane wg pola Title"),
      QStringLiteral("(aby prawidłowo przesortować hasła ze znakami"),
      QStringLiteral("usuniętymi/zamienionymi w polu TitleLexon)"),
      QString(),
      application_name() + QLatin1Char(' ') + version_text(),
      QStringLiteral("Gotowy plik XV1 przetwórz programem keyindex"),
      QStringLiteral("na plik XV2 dla telefonu."),
  };
}

QString help_text() { return help_lines().join(QLatin1Char('\n')); }

}  // namespace xv::tabulo
