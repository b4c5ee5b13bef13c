#include "SmsCellField.h"

#include "FunctionManager.h"

#include <array>
#include <cstddef>

namespace {

constexpr int kCellLength = 1023;
constexpr int kMinNumbersLength = 4;

// The record of the extended-field services.
struct ExtFieldRecord
{
    uint32_t size;
    zaqContactId contact;
    const char16_t* name;
    char16_t* value;
    int32_t length;
};
static_assert(sizeof(ExtFieldRecord) == 88 && offsetof(ExtFieldRecord, name) == 64 &&
              offsetof(ExtFieldRecord, value) == 72 && offsetof(ExtFieldRecord, length) == 80);

} // namespace

QString ReadCellField(const zaqContactId& contact)
{
    if (g_pFunctionManager == nullptr)
        return {};
    std::array<char16_t, kCellLength + 1> buffer{};
    ExtFieldRecord field{};
    field.size = sizeof(ExtFieldRecord);
    field.contact = contact;
    field.contact.size = 0;
    field.name = u"cell";
    field.value = buffer.data();
    field.length = kCellLength;
    g_pFunctionManager->CallService(u"ZAQ/Extend/GetField", reinterpret_cast<zaqWParam>(&field), 0);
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
    return numbers.size() < kMinNumbersLength ? QString() : numbers;
}
