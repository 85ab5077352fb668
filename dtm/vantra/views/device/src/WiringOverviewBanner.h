#pragma once
// The Base64 text of the band's banner picture (a JPEG).
const char* WiringOverviewBannerBase64();
