/*
 * Builds the list-and-splitter demo page when the dialog initializes. An owner-drawn list box and
 * a notes pane are made first, then handed to a vertical splitter that owns the area they share.
 * Four letter icons fill an image list, and each table row is added with the icon index it names
 * and its enabled state.
 */
#include "DemoListsPage.h"

#include "DemoIcons.h"

namespace {

constexpr UINT kListId = 3301;
constexpr UINT kNotesId = 3302;
constexpr UINT kSplitterId = 3303;
constexpr int kImageSize = 24;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// One list row: UTF-8 text, an index into the page's image list (0 to 3, in the order OnInitDialog
// adds the icons), and whether the row is enabled.
struct Row
{
    const char* text;
    int image;
    bool enabled;
};

const Row kRows[] = {
    {"Anna Nowak", 0, true},
    {"Zespół projektowy: narady w każdy wtorek o dziesiątej, notatki trafiają do wspólnego katalogu", 1, true},
    {"Bartek", 2, true},
    {"Konto wyłączone przez administratora", 3, false},
    {"Długi opis pozycji, który nie mieści się w jednym wierszu i dlatego zawija się na kolejne", 0, true},
    {"Celina", 1, true},
    {"Dariusz Wiśniewski", 2, true},
};

} // namespace

CDemoListsPage::CDemoListsPage(UINT templateId) : COptionsDialog(templateId, nullptr) {}

CDemoListsPage::~CDemoListsPage() = default;

BOOL CDemoListsPage::OnInitDialog()
{
    COptionsDialog::OnInitDialog();
    m_caption.Create(QStringLiteral("Lista z ikonami i zawijanymi wierszami"), kChild, CRect(10, 8, 440, 24), this);
    m_caption.SetFont(GetFont(), FALSE);

    // The tiny rectangles only give the windows a start; the splitter created below is given both
    // panes and the rectangle they share.
    m_list.Create(kChild | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS |
                      LBS_NOINTEGRALHEIGHT,
                  CRect(0, 0, 10, 10), this, kListId);
    m_notes.Create(QStringLiteral("Pasek między listą a tym polem można przeciągać myszą; klawisz Esc przerywa "
                                  "przeciąganie. Lista po lewej zachowuje szerokość, gdy splitter zmienia rozmiar."),
                   kChild, CRect(0, 0, 10, 10), this, kNotesId);
    m_notes.SetFont(GetFont(), FALSE);
    m_splitter.Create(kChild | WS_CLIPCHILDREN | CUISplitter::kVertical, this, &m_list, &m_notes, kSplitterId,
                      CRect(10, 32, 440, 290), 120, 80);
    m_splitter.SetSplitterPos(260);

    // The icons must be added in this order, because the rows refer to them by index: 0 is A, 1 is
    // Z, 2 is B and 3 is K.
    m_images.Create(kImageSize, kImageSize, ILC_COLOR32, 4, 1);
    AddDemoIcon(m_images, QColor(0x2D, 0x5E, 0x7C), QStringLiteral("A"));
    AddDemoIcon(m_images, QColor(0x2E, 0x8B, 0x57), QStringLiteral("Z"));
    AddDemoIcon(m_images, QColor(0x8A, 0x4F, 0xB0), QStringLiteral("B"));
    AddDemoIcon(m_images, QColor(0x88, 0x88, 0x88), QStringLiteral("K"));
    m_list.SetImageList(&m_images);
    for (const Row& row : kRows) {
        const int index = m_list.AddString(QString::fromUtf8(row.text), row.image);
        m_list.EnableItem(index, row.enabled, FALSE);
    }
    // Selects the second row, the long one that wraps, so the page opens with a multi-line item
    // highlighted.
    m_list.SetCurSel(1);
    return TRUE;
}
