/*
 * Keeps named free-form values per contact in an XML tree whose root holds one "network" element
 * per account protocol UUID. Each network holds "element" children tagged with the contact id and
 * field name, with the escaped value as text. Every read and write maps the net class and net id
 * to that UUID through the protocol manager, so values come back whatever net id the account has.
 * The constructor loads the file, registers three services that route plugin records to GetField
 * and SetField, and installs the reader for other host code. The destructor withdraws both and
 * saves.
 */
#include "ExtendManager.h"

#include "BuiltinImages.h"
#include "ContactRef.h"
#include "FunctionManager.h"
#include "PrivateFiles.h"
#include "ProtocolManager.h"
#include "XmlFile.h"
#include "mortar/XmlEscape.h"
#include "zaq/zaqProperties.h"

#include <QFileInfo>

#include <algorithm>

CExtendManager* g_pExtendManager = nullptr;

namespace {

const QString kRoot = QStringLiteral("extend");
const QString kNetwork = QStringLiteral("network");
const QString kElement = QStringLiteral("element");
const QString kUuid = QStringLiteral("uuid");
const QString kId = QStringLiteral("id");
const QString kName = QStringLiteral("name");
constexpr qsizetype kShortestUuid = 3;

// The tree used until a file loads. Load leaves m_root alone on failure, so a missing or
// unreadable file leaves this empty root, and Save then writes it out.
CXmlElement EmptyStore()
{
    CXmlElement root;
    root.name = kRoot;
    root.valid = 1;
    return root;
}

// Finds the first child that is an "element" carrying both the contact id and the field name, or
// the network's end iterator when none does; callers test for that. Attribute comparison is exact,
// so ids differing only in case are separate fields.
std::vector<CXmlElement>::iterator FindElement(CXmlElement& network, const QString& contactId, const QString& field)
{
    return std::find_if(network.children.begin(), network.children.end(), [&](const CXmlElement& child) {
        return child.name == kElement && child.GetAttribute(kId, QString()) == contactId &&
               child.GetAttribute(kName, QString()) == field;
    });
}

// `owner` is the `this` passed to AddServiceWithOwner in the constructor.
CExtendManager* Owner(void* owner)
{
    return static_cast<CExtendManager*>(owner);
}

// The buffer holds the caller's length + 1 characters: the copy stops at length and is always terminated.
zaqResult GetFieldService(zaqWParam wParam, zaqLParam, void* owner)
{
    const auto* record = reinterpret_cast<const zaqExtField*>(wParam);
    // A null record, a null buffer or a length of zero or less reads nothing and answers 0
    // characters.
    if (record == nullptr || record->value == nullptr || record->length <= 0)
        return 0;
    const QString value =
        Owner(owner)->GetField(FromUtf16(record->contact.contactId), FromUtf16(record->contact.netClass),
                               record->contact.netId, FromUtf16(record->name), QString());
    // Longer values are cut to the caller's length. For a value "600123456" (9 characters) and
    // length 5, five characters are copied, value[5] gets the terminator and 5 is returned.
    const qsizetype count = std::min<qsizetype>(value.size(), record->length);
    std::copy_n(reinterpret_cast<const char16_t*>(value.utf16()), count, record->value);
    record->value[count] = 0;
    return count;
}

zaqResult SetFieldService(zaqWParam wParam, zaqLParam, void* owner)
{
    const auto* record = reinterpret_cast<const zaqExtField*>(wParam);
    if (record == nullptr)
        return 0;
    Owner(owner)->SetField(FromUtf16(record->contact.contactId), FromUtf16(record->contact.netClass),
                           record->contact.netId, FromUtf16(record->name), FromUtf16(record->value));
    // Answers 1 even when SetField found no UUID and stored nothing.
    return 1;
}

zaqResult DelFieldService(zaqWParam wParam, zaqLParam, void* owner)
{
    const auto* record = reinterpret_cast<const zaqExtField*>(wParam);
    // Deletion is a write of an empty value, which SetField turns into removal; the service
    // answers 0 whether or not anything was removed.
    if (record != nullptr)
        Owner(owner)->SetField(FromUtf16(record->contact.contactId), FromUtf16(record->contact.netClass),
                               record->contact.netId, FromUtf16(record->name), QString());
    return 0;
}

} // namespace

CExtendManager::CExtendManager(const QString& path) : m_strPath(path), m_root(EmptyStore())
{
    // If the load fails the empty root stays, so the manager still works and the first Save
    // creates the file.
    Load();
    // Without a function manager no services are offered and m_services stays empty, so the
    // destructor has nothing to remove.
    if (g_pFunctionManager != nullptr) {
        m_services.push_back(
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_EXTEND_GET_FIELD, GetFieldService, this));
        m_services.push_back(
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_EXTEND_SET_FIELD, SetFieldService, this));
        m_services.push_back(
            g_pFunctionManager->AddServiceWithOwner(ZAQ_SERVICE_EXTEND_DEL_FIELD, DelFieldService, this));
    }
    // The reader captures `this`; the destructor clears it first so no caller reaches a destroyed
    // manager.
    SetExtendedFieldReader(
        [this](const QString& contactId, const QString& netClass, int32_t netId, const QString& field,
               const QString& defaultValue) { return GetField(contactId, netClass, netId, field, defaultValue); });
}

CExtendManager::~CExtendManager()
{
    SetExtendedFieldReader(nullptr);
    if (g_pFunctionManager != nullptr)
        for (const zaqServiceHandle handle : m_services)
            g_pFunctionManager->RemoveService(handle);
    // SetField changes only the tree in memory, so the file is written only here and by explicit
    // Save calls.
    Save();
}

bool CExtendManager::Load()
{
    // Only a valid tree replaces m_root; on false the current tree, with any unsaved changes,
    // stays.
    CXmlElement loaded = LoadXmlFile(m_strPath, XmlBackup::Keep);
    if (loaded.valid == 0)
        return false;
    m_root = std::move(loaded);
    return true;
}

bool CExtendManager::Save()
{
    // A profile made before its ".db" folder existed gets the folder now rather than losing the file.
    MakePrivateFolder(QFileInfo(m_strPath).absolutePath());
    // Returns what SaveXmlFile reports; the tree in memory is kept either way.
    return SaveXmlFile(m_strPath, m_root, XmlBackup::Keep);
}

CXmlElement* CExtendManager::FindNetwork(const QString& netClass, int32_t netId, QString* uuid)
{
    // Without a protocol manager the UUID is empty and no network is found.
    const QString found = g_pProtocolManager != nullptr ? g_pProtocolManager->GetUuid(netClass, netId) : QString();
    // `uuid` is filled even when the UUID is too short to search, so callers see which UUID the
    // account has.
    if (uuid != nullptr)
        *uuid = found;
    if (found.size() < kShortestUuid)
        return nullptr;
    return m_root.FindChildByAttribute(kNetwork, kUuid, found);
}

QString CExtendManager::GetField(const QString& contactId, const QString& netClass, int32_t netId, const QString& field,
                                 const QString& defaultValue)
{
    CXmlElement* network = FindNetwork(netClass, netId);
    return network != nullptr ? GetField(*network, contactId, field, defaultValue) : defaultValue;
}

QString CExtendManager::GetField(CXmlElement& network, const QString& contactId, const QString& field,
                                 const QString& defaultValue)
{
    const auto element = FindElement(network, contactId, field);
    // SetField stores text through lutXMLEscape, so it is restored with lutXMLRestor here; a
    // missing field yields defaultValue unchanged.
    return element != network.children.end() ? lutXMLRestor(element->text) : defaultValue;
}

int CExtendManager::SetField(const QString& contactId, const QString& netClass, int32_t netId, const QString& field,
                             const QString& value)
{
    const QString uuid = g_pProtocolManager != nullptr ? g_pProtocolManager->GetUuid(netClass, netId) : QString();
    // An account with no UUID has nowhere to keep its fields, so nothing is written and 0 is
    // returned.
    if (uuid.isEmpty())
        return 0;
    CXmlElement* network = m_root.FindChildByAttribute(kNetwork, kUuid, uuid);
    // The first write for an account adds its "network" element at the end of the root.
    if (network == nullptr) {
        CXmlElement added;
        added.name = kNetwork;
        added.valid = 1;
        added.SetAttribute(kUuid, uuid);
        m_root.children.push_back(std::move(added));
        // This points into m_root.children, so it stays valid only until that vector changes;
        // nothing below touches it.
        network = &m_root.children.back();
    }
    const auto element = FindElement(*network, contactId, field);
    if (element != network->children.end()) {
        // An empty value deletes an existing field rather than storing empty text.
        if (value.isEmpty())
            network->children.erase(element);
        else
            element->text = lutXMLEscape(value);
        return 1;
    }
    // Clearing a field that does not exist adds no element and still counts as success.
    if (value.isEmpty())
        return 1;
    CXmlElement added;
    added.name = kElement;
    added.valid = 1;
    added.SetAttribute(kId, contactId);
    added.SetAttribute(kName, field);
    added.text = lutXMLEscape(value);
    // New fields go after the account's existing ones, so FindContactByField meets older fields
    // first.
    network->children.push_back(std::move(added));
    return 1;
}

int CExtendManager::FindContactByField(const QString& field, const QString& value, QString& contactId,
                                       QString& netClass)
{
    // Walks accounts and their fields in tree order and stops at the first match.
    for (const CXmlElement& network : m_root.children) {
        if (network.name != kNetwork)
            continue;
        for (const CXmlElement& element : network.children) {
            // `value` is compared with the stored text, which holds the escaped form SetField
            // wrote, not the restored one.
            if (element.name != kElement || element.text != value || element.GetAttribute(kName, QString()) != field)
                continue;
            contactId = element.GetAttribute(kId, QString());
            const CProtocolEntry* entry = g_pProtocolManager != nullptr
                                              ? g_pProtocolManager->FindByUuid(network.GetAttribute(kUuid, QString()))
                                              : nullptr;
            // contactId is already set when the UUID belongs to no registered account; netClass
            // then keeps the caller's value while 1 is still returned.
            if (entry != nullptr)
                netClass = FromUtf16(entry->netClass);
            return 1;
        }
    }
    return 0;
}
