#pragma once
// The maker's USB vendor id, the one value behind every place that names it: the identification the
// network scan reads from a controller that has no object for it, the "0x0000...." identification text
// and the "VID_....&PID_...." hardware ids of the USB device list. The texts are built from the number at
// compile time, so they cannot drift apart from it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvel::comm {

inline constexpr std::uint16_t kMakerUsbVendorId = 0x2F4A;

// A text of fixed length built at compile time; `view` is valid for the object's lifetime.
template <std::size_t N>
struct FixedText {
  std::array<char16_t, N> text{};
  constexpr std::u16string_view view() const { return std::u16string_view(text.data(), N); }
};

namespace usb_text {

constexpr char16_t HexDigit(unsigned value) {
  return static_cast<char16_t>(value < 10 ? u'0' + value : u'A' + (value - 10));
}

// Writes `digits` upper-case hex digits of `value` at `at`.
template <std::size_t N>
constexpr void PutHex(std::array<char16_t, N>& text, std::size_t at, std::uint32_t value, std::size_t digits) {
  for (std::size_t i = 0; i < digits; ++i) text[at + i] = HexDigit((value >> (4 * (digits - 1 - i))) & 0xF);
}

template <std::size_t N>
constexpr std::size_t Put(std::array<char16_t, N>& text, std::size_t at, std::u16string_view part) {
  for (char16_t c : part) text[at++] = c;
  return at;
}

}  // namespace usb_text

// `prefix` followed by "VID_vvvv&PID_pppp" (17 characters).
template <std::size_t P>
constexpr FixedText<P - 1 + 17> UsbHardwareId(const char16_t (&prefix)[P], std::uint16_t vendor,
                                              std::uint16_t product) {
  FixedText<P - 1 + 17> out;
  std::size_t at = usb_text::Put(out.text, 0, std::u16string_view(prefix, P - 1));
  at = usb_text::Put(out.text, at, u"VID_");
  usb_text::PutHex(out.text, at, vendor, 4);
  at = usb_text::Put(out.text, at + 4, u"&PID_");
  usb_text::PutHex(out.text, at, product, 4);
  return out;
}

// "0x" and eight hex digits of `value`.
constexpr FixedText<10> HexIdentification(std::uint32_t value) {
  FixedText<10> out;
  usb_text::Put(out.text, 0, u"0x");
  usb_text::PutHex(out.text, 2, value, 8);
  return out;
}

}  // namespace korvel::comm
