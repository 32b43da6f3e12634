/*
 * Fixes the byte values of the link's two kinds of traffic, command frames and point reports. Bit
 * 7 of the first byte tells them apart: FRAME_HEADER has it clear, a status byte has it set.
 * Requests and replies number their codes separately, so a code means something only together with
 * its direction.
 */
#pragma once

// The frames on the rings: a command frame is FRAME_HEADER, a length byte and
// that many payload bytes (class, code, data); a point report is a status
// byte with bit 7 set and four 7-bit coordinate bytes.

constexpr unsigned char FRAME_HEADER = 0x0A;
// The length byte counts class and code too, so 123 bytes remain for data and the longest whole
// frame is 127 bytes.
constexpr int MAX_FRAME_PAYLOAD = 125;
constexpr int POINT_REPORT_SIZE = 5;

constexpr unsigned char CLASS_MODULE = 0x00;
constexpr unsigned char CLASS_EEPROM_WRITE = 0x42;
constexpr unsigned char CLASS_EEPROM_READ = 0x43;
constexpr unsigned char CLASS_EEPROM_WRITTEN = 0x58;

constexpr unsigned char REQ_SET_CAL_INFO = 0x31;
constexpr unsigned char REQ_SET_LINZ_INFO = 0x33;
constexpr unsigned char REQ_GET_LINZ_INFO = 0x34;
constexpr unsigned char REQ_SET_EDGE_INFO = 0x35;
constexpr unsigned char REQ_GET_EDGE_INFO = 0x36;
constexpr unsigned char REQ_SET_CLICK_INFO = 0x37;
constexpr unsigned char REQ_GET_CLICK_INFO = 0x38;
constexpr unsigned char REQ_SET_HOLD_INFO = 0x39;
constexpr unsigned char REQ_GET_HOLD_INFO = 0x3B;
constexpr unsigned char REQ_SET_BRANCH_INFO = 0x3D;
constexpr unsigned char REQ_GET_RECT_INFO = 0x3F;
constexpr unsigned char REQ_SET_RECT_INFO = 0x40;
// Same value as CLASS_EEPROM_READ; only the position in the payload tells a code from a class.
constexpr unsigned char REQ_SYNC_MODULE_DATA = 0x43;
constexpr unsigned char REQ_SET_MOUSE_MODE = 0x44;
constexpr unsigned char REQ_GET_MOUSE_MODE = 0x45;
constexpr unsigned char REQ_GET_SCREEN_NO = 0x46;
constexpr unsigned char REQ_SET_BEEP_INFO = 0x47;
constexpr unsigned char REQ_GET_BEEP_INFO = 0x48;
constexpr unsigned char REQ_GET_XINERAMA_INFO = 0x49;

// No fixed offset leads from request to reply: 0x33 is REQ_SET_LINZ_INFO one way and
// REPLY_EDGE_INFO the other.
constexpr unsigned char REPLY_CAL_INFO = 0x31;
constexpr unsigned char REPLY_LINZ_INFO = 0x32;
constexpr unsigned char REPLY_EDGE_INFO = 0x33;
constexpr unsigned char REPLY_CLICK_INFO = 0x34;
constexpr unsigned char REPLY_HOLD_INFO = 0x35;
constexpr unsigned char REPLY_BRANCH_INFO = 0x36;
constexpr unsigned char REPLY_RECT_INFO = 0x37;
constexpr unsigned char REPLY_SYNC_MODULE_DATA = 0x3B;
constexpr unsigned char REPLY_MOUSE_MODE = 0x3C;
constexpr unsigned char REPLY_SCREEN_NO = 0x3D;
constexpr unsigned char REPLY_BEEP_INFO = 0x3E;
constexpr unsigned char REPLY_NOTIFY = 0x3F;
constexpr unsigned char REPLY_XINERAMA_INFO = 0x40;

// Report formats for SetBranchInfo.
constexpr unsigned long REPORT_FORMAT_LINZ = 0x80000001UL;
// Sets bits 31 and 30, as BRANCH_ENABLE_POINT does; the LINZ and DRAW formats set only bit 31 of
// the two.
constexpr unsigned long REPORT_FORMAT_CAL4P = 0xC0000002UL;
constexpr unsigned long REPORT_FORMAT_DRAW = 0x80000003UL;
constexpr unsigned long BRANCH_ENABLE_POINT = 0xC0000000UL;
constexpr unsigned long BRANCH_DISABLE = 0;
