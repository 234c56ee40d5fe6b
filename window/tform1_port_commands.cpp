// The port commands of the window: the key filter of both fields, the transfer and PA Read.
#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <string>

#include "board/request_codes.h"
#include "port_value/port_value.h"
#include "text/hex_format.h"
#include "window/edit_key_filter.h"
#include "window/message_box.h"
#include "window/tform1.h"

namespace {

constexpr int kReadDigits = 4;

// The conversions judge 8-bit text: a field's text reaches them as UTF-8, so a character beyond
// ASCII is bytes from 128 up, which no number contains.
std::string FieldText(const QLineEdit* field) { return field->text().toStdString(); }

bool PassesKeyFilter(char key) {
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F') || (key >= 'a' && key <= 'f') ||
           key == 'x' || key == 'X' || key == kBackspace;
}

}  // namespace

void TForm1::EditKeyPress(QObject* /*Sender*/, char& Key) {
    if (!PassesKeyFilter(Key)) {
        Key = 0;
    }
}

void TForm1::Button3Click(QObject* /*Sender*/) {
    // Both fields are read before either is judged; the PB field is judged first, so its message
    // is the one shown when both are wrong.
    const std::int32_t pbFirst = FirstPortConversion(FieldText(Edit1));
    const std::int32_t pdFirst = FirstPortConversion(FieldText(Edit2));

    const auto pb = FinishPortValue(pbFirst, FieldText(Edit1));
    if (!pb) {
        ShowMessageBox(QStringLiteral("出力値設定が異常です（PB）"));
        return;
    }
    const auto pd = FinishPortValue(pdFirst, FieldText(Edit2));
    if (!pd) {
        ShowMessageBox(QStringLiteral("出力値設定が異常です（PD）"));
        return;
    }
    // Neither result is looked at: a transfer shows no message, whether the board took the
    // values or not.
    Board.WritePort(PORT_B, *pb);
    Board.WritePort(PORT_D, *pd);
}

void TForm1::Button4Click(QObject* /*Sender*/) {
    // A failed read is -1 and shows as FFFFFFFF.
    ShowMessageBox(QString::fromStdString(IntToHex(Board.ReadPort(PORT_A), kReadDigits)));
}
