// The port commands of the window: the key filter of both fields, the transfer and PA Read.
#include "window/tform1.h"

void TForm1::Button3Click(QObject* /*Sender*/) {}

void TForm1::EditKeyPress(QObject* /*Sender*/, char& /*Key*/) {}

void TForm1::Button4Click(QObject* /*Sender*/) {}
