/*
 * Turns a plain edit control or a combo box into a field with completion, driving a CACListWnd
 * drop-down under it. Init makes the list window and records in m_nType which kind of field it is.
 * Until that succeeds, the search-list calls do nothing and the combo calls return -1. Typing
 * reaches OnChange through OnChildNotify, which picks the text to match by mode and asks the list
 * to filter. Keys and the list's WM_AC_NOTIFY both end in HandleKey, which writes the chosen
 * string back through WriteCompletion or WriteWordCompletion. m_bWriting is set around those
 * writes so the change they cause is not matched again.
 */
#include "ACEdit.h"

#include "Resources.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

const QString kListClass = QStringLiteral("ACListWnd");
constexpr UINT kListClassStyle = CS_VREDRAW | CS_HREDRAW | CS_CLASSDC | CS_SAVEBITS;
constexpr DWORD kListStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_THICKFRAME;
// Only the first placement, 200 pixels wide and 180 high, starting 20 below the field's top;
// ShowMatches moves and sizes the list under the field each time it shows.
constexpr int kListOffset = 20;
constexpr int kListSize = 200;
const QString kEditClass = QStringLiteral("Edit");
const QString kComboBoxClass = QStringLiteral("ComboBox");
const QChar kPathSeparator = QLatin1Char('/');
const QString kOpeningMarker = QStringLiteral("( ");
const QString kClosingMarker = QStringLiteral(" )\u00A0");

// The part between "( " and " )" followed by a no-break space; false when either marker is missing.
bool BracketedPart(const QString& text, QString* part)
{
    // The closing marker is searched only after the opening one. For "Name ( part )" followed by a
    // no-break space, opening is 5, start is 7, closing is 11, and the part is mid(7, 4) = "part".
    const auto opening = text.indexOf(kOpeningMarker);
    if (opening < 0)
        return false;
    const auto start = opening + kOpeningMarker.size();
    const auto closing = text.indexOf(kClosingMarker, start);
    if (closing < 0)
        return false;
    *part = text.mid(start, closing - start);
    return true;
}

// Shows the wait cursor while a directory is read.
class WaitCursor
{
public:
    // ReadDirectory holds one of these as a local, so the override cursor is restored on each of
    // its early returns as well.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CACEdit::CACEdit()
{
    // The list sends WM_AC_NOTIFY with kACCompleted to this field when a row is clicked;
    // NotifyParent sends the same message to the parent, not here.
    OnMessage(WM_AC_NOTIFY, [this](WPARAM wParam, LPARAM lParam) { return OnUpdateFromList(wParam, lParam); });
}

CACEdit::~CACEdit()
{
    DestroyWindow();
    m_wndList.DestroyWindow();
}

void CACEdit::Init()
{
    // Without a window there is nothing to measure; m_nType stays -1 and SetMode will try again.
    if (m_hWnd == nullptr)
        return;
    // The list's window class is registered once and then reused by every field.
    if (!IsWindowClassRegistered(kListClass))
        RegisterWindowClass(kListClass, kListClassStyle, nullptr);
    CRect field;
    GetWindowRect(&field);
    m_wndList.Create(kListClass, QString(), kListStyle,
                     CRect(field.left, field.top + kListOffset, field.left + kListSize, field.top + kListSize), nullptr,
                     CACListWnd::kListId);
    // For any class other than Edit or ComboBox the list window is still created, but m_nType
    // stays -1 and the list is never given the field, so completion stays off.
    const QString className = GetClassName();
    if (className == kEditClass) {
        m_nType = 1;
    } else if (className == kComboBoxClass) {
        m_nType = 2;
        m_pInnerEdit = GetLineEdit();
    }
    if (m_nType != -1)
        m_wndList.Init(this);
}

void CACEdit::SetMode(int mode)
{
    if (m_nType == -1)
        Init();
    // A lone kModeShowAllOnKey (16) becomes 17, so typing still filters like the standard mode;
    // 16|4 stays 20 with no standard bit. m_nMode is replaced, but the separators and the list's
    // match-anywhere bit are only ever added here, never cleared by a later call.
    m_nMode = mode == kModeShowAllOnKey ? kModeShowAllOnKey | kModeStandard : mode;
    if (mode & kModeFileSystem)
        m_strSeparators = QString(kPathSeparator);
    if (mode & kModeMatchAnywhere)
        m_wndList.m_nMatchMode |= CACListWnd::kMatchAnywhere;
}

void CACEdit::SetSeparator(const QString& separators, QChar prefix)
{
    m_strSeparators = separators;
    // The list gets the prefix too, because it prepends it both when matching and when drawing
    // each row.
    m_chPrefix = prefix;
    m_wndList.m_chPrefix = prefix;
    // SetMode replaces m_nMode, so any earlier mode bits are dropped and only the separation mode
    // remains.
    SetMode(kModeSeparation);
}

void CACEdit::AddSearchString(const QString& text)
{
    if (m_nType != -1)
        m_wndList.AddSearchString(text);
}

void CACEdit::AddSearchStrings(const QStringList& texts)
{
    if (m_nType == -1)
        return;
    // Unlike AddSearchString, this starts from an empty list and sorts it once at the end,
    // case-insensitively.
    m_wndList.RemoveAll();
    for (const QString& text : texts)
        m_wndList.AddSearchString(text);
    m_wndList.SortSearchList();
}

void CACEdit::RemoveSearchAll()
{
    if (m_nType != -1)
        m_wndList.RemoveAll();
}

void CACEdit::SetStartDirectory(const QString& directory)
{
    // Only the start-directory mode reads here; the directory's names are stored without their
    // path, and OnChange then only filters them.
    if (m_nType != -1 && (m_nMode & kModeStartDirectory))
        ReadDirectory(directory);
}

int CACEdit::GetLBText(int index, QString& text)
{
    return m_nType == 2 ? static_cast<int>(
                              SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text)))
                        : -1;
}

int CACEdit::GetCurSel()
{
    return m_nType == 2 ? static_cast<int>(SendMessage(CB_GETCURSEL)) : -1;
}

void CACEdit::ResetContent()
{
    if (m_nType == 2)
        SendMessage(CB_RESETCONTENT);
}

void CACEdit::ShowDropDown(BOOL show)
{
    if (m_nType == 2)
        SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show));
}

int CACEdit::SelectString(int startAfter, const QString& text)
{
    return m_nType == 2 ? static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter),
                                                       reinterpret_cast<LPARAM>(&text)))
                        : -1;
}

int CACEdit::FindString(int startAfter, const QString& text)
{
    return m_nType == 2 ? static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(startAfter),
                                                       reinterpret_cast<LPARAM>(&text)))
                        : -1;
}

int CACEdit::SetDroppedWidth(UINT width)
{
    return m_nType == 2 ? static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, width)) : -1;
}

int CACEdit::AddString(const QString& text)
{
    return m_nType == 2 ? static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(&text))) : -1;
}

BOOL CACEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && m_wndList.IsWindowVisible()) {
        const auto key = static_cast<UINT>(msg->wParam);
        // While the list shows, Escape and Enter, and for a combo box also Up and Down, are
        // handled here before the field gets them. An edit control's arrows reach HandleKey
        // through OnKeyDown instead.
        const bool listKey = (m_nType == 2 && (key == VK_DOWN || key == VK_UP)) || key == VK_ESCAPE || key == VK_RETURN;
        if (listKey && HandleKey(key, false))
            return TRUE;
    }
    return CEdit::PreTranslateMessage(msg);
}

BOOL CACEdit::OnChildNotify(UINT code)
{
    switch (code) {
    case EN_KILLFOCUS:
    case CBN_KILLFOCUS:
        OnKillfocus();
        return TRUE;
    case EN_CHANGE:
    case CBN_EDITCHANGE:
        OnChange();
        return TRUE;
    case CBN_DROPDOWN:
        // Opening the combo box's own drop-down hides the completion list.
        OnCloseList();
        return TRUE;
    default:
        return CEdit::OnChildNotify(code);
    }
}

void CACEdit::NotifyParent(WPARAM code)
{
    // The control ID goes in lParam so a parent with several such fields can tell them apart;
    // without a parent nothing is sent.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_AC_NOTIFY, code, static_cast<LPARAM>(GetDlgCtrlID()));
}

void CACEdit::Match(const QString& text)
{
    // Filters from the start of the whole search list; the list shows itself or hides when nothing
    // matches.
    m_wndList.FindString(-1, text, false);
}

void CACEdit::OnChange()
{
    if (m_nType == -1)
        return;
    // While a completion is being written, the text is not matched again, but the parent is still
    // told of the change.
    if (!m_bWriting) {
        m_strText = GetWindowText();
        const int caret = GetCaretIndex();
        if (m_nMode & kModeStartDirectory) {
            if (m_strText.isEmpty())
                m_wndList.Hide();
            else
                Match(m_strText);
        } else if (m_nMode & kModeFileSystem) {
            // Only when more than two characters are typed and the caret is at the end. Typing
            // "/usr" reads "/" (ReadDirectory cuts to the last '/'), so "/usr/" is offered. Typing
            // the slash then reads "/usr/". Text that does not exist keeps the last directory's
            // entries and is matched against their full paths.
            if (m_strText.size() > 2 && caret == m_strText.size()) {
                if (QFileInfo::exists(m_strText))
                    ReadDirectory(m_strText);
                Match(m_strText);
            } else {
                m_wndList.Hide();
            }
        } else if (m_nMode & kModeSeparation) {
            // The word around the caret, including the part right of it. With separator " " and
            // text "foo bar" with the caret at 6, left is 4, right is 7, and "bar" is matched.
            // With a prefix '@', left stops on the '@', so "@jo" is matched against '@' plus each
            // string.
            const int left = FindSepLeftPos(caret - 1, false);
            Match(m_strText.mid(left, FindSepRightPos(caret) - left));
        } else if (m_nMode & kModeStandard) {
            Match(m_strText);
        }
    }
    NotifyParent(kACTextChanged);
}

void CACEdit::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!HandleKey(key, false))
        CEdit::OnKeyDown(key, repeat, flags);
}

void CACEdit::OnKillfocus()
{
    m_wndList.Hide();
}

void CACEdit::OnCloseList()
{
    m_wndList.Hide();
}

LRESULT CACEdit::OnUpdateFromList(WPARAM wParam, LPARAM)
{
    // A click in the list arrives as kACCompleted. It is handled as Down with fromList set, so the
    // already selected clicked row is written instead of moving the selection.
    if (wParam == kACCompleted)
        HandleKey(VK_DOWN, true);
    return 0;
}

bool CACEdit::HandleKey(UINT key, bool fromList)
{
    // Escape and Enter are always consumed and close the list. In bracketed mode the field keeps
    // only the text between the markers, if both are present.
    if (key == VK_ESCAPE || key == VK_RETURN) {
        m_wndList.Hide();
        QString part;
        if ((m_nMode & kModeBracketed) && BracketedPart(GetWindowText(), &part))
            SetWindowText(part);
        return true;
    }
    const bool listKey =
        key == VK_DOWN || key == VK_UP || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END;
    if (!listKey)
        return false;
    // In show-all mode an arrow key in an empty field shows the whole search list, without writing
    // anything.
    if (!m_wndList.IsWindowVisible() && (m_nMode & kModeShowAllOnKey) && GetWindowText().isEmpty()) {
        m_wndList.CopyList();
        return true;
    }
    if (!m_wndList.IsWindowVisible())
        return false;
    // Word completion applies only when none of the whole-text modes is set; SetMode(16) adds the
    // standard bit, so show-all replaces the whole text.
    if (m_nMode & (kModeStandard | kModeFileSystem | kModeStartDirectory)) {
        WriteCompletion(key, fromList);
        return true;
    }
    if (m_nMode & kModeSeparation) {
        WriteWordCompletion(key, fromList);
        return true;
    }
    return false;
}

void CACEdit::WriteCompletion(UINT key, bool fromList)
{
    // Set before SetWindowText so that an OnChange it causes does not filter the list again.
    m_bWriting = true;
    QString completion = fromList ? m_wndList.GetString() : m_wndList.GetNextString(key);
    // A chosen directory such as "/usr/" is written as "/usr"; typing the slash afterwards makes
    // OnChange read that directory.
    if ((m_nMode & kModeFileSystem) && completion.endsWith(kPathSeparator))
        completion.chop(1);
    QString part;
    if ((m_nMode & kModeBracketed) && BracketedPart(completion, &part))
        completion = part;
    // -1 keeps the selection and only scrolls it into view and repaints.
    m_wndList.SelectItem(-1);
    SetWindowText(completion);
    // Caret at the end with nothing selected, so typing continues the completed text.
    SetSel(static_cast<int>(completion.size()), static_cast<int>(completion.size()));
    SetModify(TRUE);
    NotifyParent(kACCompleted);
    m_bWriting = false;
}

void CACEdit::WriteWordCompletion(UINT key, bool fromList)
{
    // The text is read fresh, since OnChange keeps it only when not writing.
    m_bWriting = true;
    m_strText = GetWindowText();
    const int caret = GetCaretIndex();
    // Here left lands after the prefix so the prefix stays in the text. With prefix '@', "hi @jo"
    // and caret 6: left is 4, right is 6 and prefixLength is 1. Completing "john" gives "hi @john"
    // with 3..8 ("@john") selected.
    const int left = FindSepLeftPos(caret - 1, true);
    const int right = FindSepRightPos(caret);
    const int prefixLength = FindSepLeftPos2(caret - 1);
    const QString completion = fromList ? m_wndList.GetString() : m_wndList.GetNextString(key);
    SetWindowText(m_strText.left(left) + completion + m_strText.mid(right));
    NotifyParent(kACCompleted);
    SetModify(TRUE);
    SetSel(left - prefixLength, left + static_cast<int>(completion.size()), TRUE);
    // EM_SCROLLCARET is sent only to a plain edit control, to bring the caret into view.
    if (m_nType == 1)
        SendMessage(EM_SCROLLCARET);
    m_bWriting = false;
}

bool CACEdit::IsSeparator(QChar character) const
{
    return m_strSeparators.contains(character);
}

int CACEdit::FindSepRightPos(int position) const
{
    // The first separator at or after the position, with a negative position starting at 0;
    // without a separator, the text's length.
    for (int i = std::max(position, 0); i < static_cast<int>(m_strText.size()); ++i)
        if (IsSeparator(m_strText[i]))
            return i;
    return static_cast<int>(m_strText.size());
}

int CACEdit::FindSepLeftPos(int position, bool afterPrefix) const
{
    // Scans left from the position, clamped to the last character; a position of -1 gives 0. A
    // prefix character ends the word like a separator. With afterPrefix false it is returned
    // itself, so the matched text includes it.
    for (int i = std::min(position, static_cast<int>(m_strText.size()) - 1); i >= 0; --i) {
        if (!m_chPrefix.isNull() && m_strText[i] == m_chPrefix)
            return afterPrefix ? i + 1 : i;
        if (IsSeparator(m_strText[i]))
            return i + 1;
    }
    return 0;
}

int CACEdit::FindSepLeftPos2(int position) const
{
    // Returns 1 when the word at the position starts with the prefix, otherwise 0;
    // WriteWordCompletion widens the selection by it.
    if (m_chPrefix.isNull() || m_strText.size() <= 1)
        return 0;
    // Only the word at the position counts: a prefix of an earlier word is no part of the completed one.
    for (int i = std::min(position, static_cast<int>(m_strText.size()) - 1); i >= 0; --i) {
        if (m_strText[i] == m_chPrefix)
            return 1;
        if (IsSeparator(m_strText[i]))
            return 0;
    }
    return 0;
}

void CACEdit::ReadDirectory(QString path)
{
    const WaitCursor wait;
    // Cuts a path to its directory and ensures a trailing '/': "/usr/lo" becomes "/usr/", "/usr/"
    // stays.
    if (!path.endsWith(kPathSeparator))
        path.truncate(path.lastIndexOf(kPathSeparator) + 1);
    if (!path.endsWith(kPathSeparator))
        path.append(kPathSeparator);
    // The same directory is read again only when the list was emptied in between.
    if (path == m_strLastDir && !m_wndList.m_arrAll.isEmpty())
        return;
    // Recorded before the existence check, so a missing directory is not retried for the same path
    // while the list holds entries.
    m_strLastDir = path;
    const QDir directory(path);
    if (!directory.exists() || !directory.isReadable())
        return;
    // Cleared only after the directory proves readable; an unreadable one leaves the previous
    // entries.
    m_wndList.RemoveAll();
    const QFileInfoList entries =
        directory.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo& entry : entries) {
        QString name = entry.fileName();
        if (entry.isDir()) {
            if (m_nMode & kModeNoDirectories)
                continue;
            name.append(kPathSeparator);
        } else if (m_nMode & kModeNoFiles) {
            continue;
        }
        // The start-directory mode matches bare names; otherwise the full path is stored so it
        // matches the typed path.
        m_wndList.AddSearchString((m_nMode & kModeStartDirectory) ? name : path + name);
    }
}
