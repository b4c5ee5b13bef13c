/*
 * Maps a TP-ST value to its text by a linear search of a fixed table. The table has rows for the
 * groups 0x00-0x02, 0x20-0x25, 0x40-0x49 and 0x60-0x65, and any value between or above these
 * groups has no row.
 */
#include "DeliveryStatus.h"

#include <array>

namespace {

struct StatusRow
{
    int status;
    const char* text;
};

// Each status appears in one row only, and the rows run in ascending order, although the lookup
// does not depend on that order.
constexpr std::array<StatusRow, 25> kStatusTexts = {{
    {0x00, "Ok, wiadomość dostarczona"},
    {0x01, "Ok, wiadomość przekazana do Centrum SMS, jednaże nie można potwierdzić dostarczenia."},
    {0x02, "Ok, wiadomość zastąpiona przez Centrum SMS"},
    {0x20, "Nadal proobuje, przeciążenie;"},
    {0x21, "Nadal proobuje, terminal zajęty"},
    {0x22, "Nadal proobuje, brak odpowiedzi"},
    {0x23, "Nadal proobuje, prośba odrzucona"},
    {0x24, "Nadal proobuje, QoS nie jest dostępne"},
    {0x25, "Nadal proobuje, błąd ze strony terminala"},
    {0x40, "Błąd, zdalna procedura nie powiodła się"},
    {0x41, "Błąd, niekompatybilny numer docelowy"},
    {0x42, "Błąd, terminal odrzucił połączenie"},
    {0x43, "Błąd, brak danych"},
    {0x44, "Błąd, QoS nie jest dostępny"},
    {0x45, "Błąd, sieć niedostępna"},
    {0x46, "Błąd, upłynął limit ważności SMS'a"},
    {0x47, "Błąd, terminal usunął wiadomość"},
    {0x48, "Błąd, Centrum SMSM usunęłowiadomość"},
    {0x49, "Błąd, wiadomość nie istnieje"},
    {0x60, "Błąd, przeciążenie"},
    {0x61, "Błąd, terminal zajęty"},
    {0x62, "Błąd, terminal nie odpowiedział"},
    {0x63, "Błąd, usługa odrzucona"},
    {0x64, "Błąd, QoS nie jest dostępny"},
    {0x65, "Błąd, błąd terminala"},
}};

} // namespace

const char* DeliveryStatusText(int status)
{
    for (const StatusRow& row : kStatusTexts) {
        if (row.status == status)
            return row.text;
    }
    // This is reached for every value without a row, for example 0x03, 0x26 or a negative number.
    return "nieznany";
}
