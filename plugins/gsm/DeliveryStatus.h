#pragma once

// The Polish text of a delivery report's TP-ST value (3GPP TS 23.040); "nieznany" for a value outside the table.
const char* DeliveryStatusText(int status);
