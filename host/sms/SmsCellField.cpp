/*
 * Reads a contact's "cell" extended field through the function manager. It also joins the cell
 * numbers of a menu context's contacts into one recipients text.
 */
#include "SmsCellField.h"

#include "FunctionManager.h"

#include "zaq/zaqProperties.h"

#include <array>

namespace {

constexpr int kCellLength = 1023;
constexpr int kMinNumbersLength = 4;

} // namespace

QString ReadCellField(const zaqContactId& contact)
{
    if (g_pFunctionManager == nullptr)
        return {};
    // The buffer has 1024 zeroed slots, but the service is told 1023. The last slot is forced to
    // zero after the call, so fromUtf16 stops even if every slot was filled, and an untouched
    // buffer gives an empty string.
    std::array<char16_t, kCellLength + 1> buffer{};
    zaqExtField field{};
    field.size = sizeof(zaqExtField);
    field.contact = contact;
    field.contact.size = 0;
    field.name = u"cell";
    field.value = buffer.data();
    field.length = kCellLength;
    g_pFunctionManager->CallService(ZAQ_SERVICE_EXTEND_GET_FIELD, reinterpret_cast<zaqWParam>(&field), 0);
    buffer[kCellLength] = u'\0';
    return QString::fromUtf16(buffer.data());
}

QString JoinMobileNumbers(const zaqMenuContext& context)
{
    QString numbers;
    for (int32_t index = 0; context.contacts != nullptr && index < context.count; ++index) {
        const QString cell = ReadCellField(context.contacts[index]);
        if (!cell.isEmpty())
            numbers += cell + QStringLiteral("; ");
    }
    // "12; " (4 characters) is kept, while a lone "1; " (3 characters) gives an empty result.
    return numbers.size() < kMinNumbersLength ? QString() : numbers;
}
