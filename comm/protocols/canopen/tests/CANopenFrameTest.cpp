// The CAN frame of the CANopen gateway: the request builders byte for byte, the answer readers for the
// expected answer, an abort and a foreign answer, and the tests by which an answer is matched to its
// request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/protocols/canopen/CANopenFrame.h"

namespace {

using Bytes = std::vector<BYTE>;

// Takes all eight bytes whatever m_wDlc says, so the comparisons also cover the bytes behind the
// frame's length. GetData, by contrast, stops at the length.
Bytes DataOf(const CCANopenFrame& frame) { return Bytes(frame.m_Data, frame.m_Data + 8); }

// Builds a frame as if it had come from the bus. The DLC follows the size of the data, and bytes
// not given keep what the default constructor put there, so short lists such as {0x60} are enough
// where just byte 0 matters.
CCANopenFrame Received(DWORD cobId, const Bytes& data) {
  CCANopenFrame frame;
  frame.m_dCobId = cobId;
  frame.m_wDlc = static_cast<WORD>(data.size());
  for (std::size_t i = 0; i < data.size() && i < 8; ++i) frame.m_Data[i] = data[i];
  return frame;
}

// The bytes differ from each other and from zero, so a shifted, lost or padded position shows in
// the result. kNine has one byte more than a CAN frame can carry.
const BYTE kFour[4] = {0xA1, 0xA2, 0xA3, 0xA4};
const BYTE kNine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};

TEST(CANopenFrameTest, RequestBuildersFillTheWholeFrame) {
  struct Case {
    const char* what;
    // A plain function pointer, which a lambda converts to only without captures. The lambdas
    // below therefore get the frame as their argument and use constants of namespace scope.
    bool (*build)(CCANopenFrame&);
    DWORD cobId;
    BOOL rtr;
    WORD dlc;
    Bytes data;
  };
  // Byte 0 of an initiate download is 0x20 plus n << 2, 0x02 for expedited and 0x01 for size
  // indicated: n=1 with both flags gives 0x20 + 0x04 + 0x03 = 0x27. For a download segment it is
  // 0x10 for the toggle, n << 1 and 0x01 for the last one: 0x10 + 0x0E + 0x01 = 0x1F. Index,
  // network id and abort code go out low byte first, so 0x6040 becomes 0x40, 0x60.
  const Case cases[] = {
      {"expedited, size indicated, n=1",
       [](CCANopenFrame& f) { return f.PrepareInitiateSDODownload(0x605, 1, 1, 1, 0x6040, 2, kFour, 4); },
       0x605,
       0,
       8,
       {0x27, 0x40, 0x60, 0x02, 0xA1, 0xA2, 0xA3, 0xA4}},
      {"not expedited: n forced to 0",
       [](CCANopenFrame& f) { return f.PrepareInitiateSDODownload(0x605, 0, 1, 1, 0x6040, 2, kFour, 4); },
       0x605,
       0,
       8,
       {0x21, 0x40, 0x60, 0x02, 0xA1, 0xA2, 0xA3, 0xA4}},
      {"n=4 does not fit two bits",
       [](CCANopenFrame& f) { return f.PrepareInitiateSDODownload(0x605, 1, 1, 4, 0x6040, 2, kFour, 4); },
       0x605,
       0,
       8,
       {0x23, 0x40, 0x60, 0x02, 0xA1, 0xA2, 0xA3, 0xA4}},
      {"n=2 with a flag value other than 1 counts its lowest bit",
       [](CCANopenFrame& f) { return f.PrepareInitiateSDODownload(0x605, 3, 1, 2, 0x1234, 0, kFour, 2); },
       0x605,
       0,
       8,
       {0x2B, 0x34, 0x12, 0x00, 0xA1, 0xA2, 0, 0}},
      {"segment: toggle, n=9 taken as 7, last",
       [](CCANopenFrame& f) { return f.PrepareDownloadSDOSegment(0x605, 1, 9, 1, kNine, 9); },
       0x605,
       0,
       8,
       {0x1F, 1, 2, 3, 4, 5, 6, 7}},
      {"segment: no toggle, n=4, more to come",
       [](CCANopenFrame& f) { return f.PrepareDownloadSDOSegment(0x605, 0, 4, 0, kNine, 3); },
       0x605,
       0,
       8,
       {0x08, 1, 2, 3, 0, 0, 0, 0}},
      {"initiate upload",
       [](CCANopenFrame& f) { return f.PrepareInitiateSDOUpload(0x601, 0x1018, 4); },
       0x601,
       0,
       8,
       {0x40, 0x18, 0x10, 0x04, 0, 0, 0, 0}},
      {"upload segment, toggle clear",
       [](CCANopenFrame& f) { return f.PrepareUploadSDOSegment(0x601, 0); },
       0x601,
       0,
       8,
       {0x60, 0, 0, 0, 0, 0, 0, 0}},
      {"upload segment, toggle set",
       [](CCANopenFrame& f) { return f.PrepareUploadSDOSegment(0x601, 1); },
       0x601,
       0,
       8,
       {0x70, 0, 0, 0, 0, 0, 0, 0}},
      {"abort",
       [](CCANopenFrame& f) { return f.PrepareAbortSDOTransfer(0x601, 0x2000, 1, 0x08000020); },
       0x601,
       0,
       8,
       {0x80, 0x00, 0x20, 0x01, 0x20, 0x00, 0x00, 0x08}},
      {"network indication",
       [](CCANopenFrame& f) { return f.PrepareNetworkIndication(0x601, 0x0102, 9); },
       0x601,
       0,
       8,
       {0xE0, 0x02, 0x01, 0x09, 0, 0, 0, 0}},
      {"NMT", [](CCANopenFrame& f) { return f.PrepareNmtService(1, 0); }, 0, 0, 2, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"data frame of nine bytes",
       [](CCANopenFrame& f) { return f.PrepareDataFrame(0x7E5, kNine, 9); },
       0x7E5,
       0,
       8,
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"data frame of three bytes",
       [](CCANopenFrame& f) { return f.PrepareDataFrame(0x200, kNine, 3); },
       0x200,
       0,
       3,
       {1, 2, 3, 0, 0, 0, 0, 0}},
      {"remote frame, length 12",
       [](CCANopenFrame& f) { return f.PrepareRemoteFrame(0x705, 12); },
       0x705,
       1,
       8,
       {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // Lengths above eight are cut: nine data bytes and a remote length of 12 both end as DLC 8.
  // Shorter data leaves zeros behind it, which the comparison of all eight bytes checks.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Nothing of an earlier content survives a builder.
    CCANopenFrame frame = Received(0x7FF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // A data builder that left the remote flag alone would keep this 1 and fail, as would any
    // builder that did not write m_dSize over the 3.
    frame.m_bRtr = 1;
    frame.m_dSize = 3;
    ASSERT_TRUE(c.build(frame));
    EXPECT_EQ(frame.m_dCobId, c.cobId);
    EXPECT_EQ(frame.m_bRtr, c.rtr);
    EXPECT_EQ(frame.m_wDlc, c.dlc);
    EXPECT_EQ(DataOf(frame), c.data);
    // The size field is the same for each row; it does not follow the DLC, which ranges from 2 to
    // 8 in the table.
    EXPECT_EQ(frame.m_dSize, 18u);
  }
  // Builders that carry data refuse a missing buffer and leave the zeroed frame.
  CCANopenFrame frame = Received(0x605, {1, 2, 3});
  // A refusal is not without effect: the frame held COB-ID 0x605 and three bytes before these
  // calls and is all zero after them. A caller that ignores the false result is left with an empty
  // frame, not with its previous one.
  EXPECT_FALSE(frame.PrepareInitiateSDODownload(0x605, 1, 1, 0, 1, 1, nullptr, 4));
  EXPECT_FALSE(frame.PrepareDownloadSDOSegment(0x605, 1, 0, 1, nullptr, 7));
  EXPECT_FALSE(frame.PrepareDataFrame(0x605, nullptr, 2));
  EXPECT_EQ(frame.m_dCobId, 0u);
  EXPECT_EQ(frame.m_wDlc, 0u);
  EXPECT_EQ(DataOf(frame), Bytes(8, 0));
}

// The readers run on byte 0 values of the expected answer, an abort and a foreign specifier.
TEST(CANopenFrameTest, AnswerReadersTakeTheExpectedAnswerOrAnAbortAndNothingElse) {
  // The layout is byte 0 = 0x80, the index in bytes 1 and 2, the subindex in byte 3 and the code
  // in bytes 4 to 7, low byte first. It reads as object 0x6040, subindex 1, code 0x06020000.
  const Bytes abort{0x80, 0x40, 0x60, 0x01, 0x00, 0x00, 0x02, 0x06};

  {  // initiate download: specifier 3
    // The outputs start at 7, a value no answer here contains, so an output the reader does not
    // write is noticed. The specifier is the top three bits of byte 0: 0x60 >> 5 is 3.
    WORD index = 7;
    BYTE sub = 7;
    DWORD cob = 7, code = 7;
    EXPECT_TRUE(Received(0x585, {0x60, 0x40, 0x60, 0x01}).ParseInitiateSDODownloadResponse(&cob, &index, &sub, &code));
    EXPECT_EQ(cob, 0x585u);
    EXPECT_EQ(index, 0x6040);
    EXPECT_EQ(sub, 1);
    EXPECT_EQ(code, 0u);
    // True means that the frame was readable as an answer, not that the transfer succeeded. The
    // code tells the two apart: 0 after the expected answer, the server's code after an abort.
    EXPECT_TRUE(Received(0x585, abort).ParseInitiateSDODownloadResponse(&cob, &index, &sub, &code));
    EXPECT_EQ(index, 0x6040);  // an abort still names the object
    EXPECT_EQ(code, 0x06020000u);
    // Neither refusal may write an output. The first has the wrong specifier (0x43 >> 5 is 2); the
    // second has the right one and fails for its null index pointer alone.
    cob = 7;
    EXPECT_FALSE(Received(0x585, {0x43}).ParseInitiateSDODownloadResponse(&cob, &index, &sub, &code));
    EXPECT_FALSE(Received(0x585, {0x60}).ParseInitiateSDODownloadResponse(&cob, nullptr, &sub, &code));
    EXPECT_EQ(cob, 7u);
  }
  {  // download segment: specifier 1; an abort leaves the toggle alone
    DWORD cob = 0, code = 7;
    // 0x30 is specifier 1 (0x20) with the toggle bit 0x10. Starting from 5 shows that the toggle
    // is written as 1.
    BOOL toggle = 5;
    EXPECT_TRUE(Received(0x585, {0x30}).ParseDownloadSDOSegmentResponse(&cob, &toggle, &code));
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(code, 0u);
    // Set to 5 again, since the 1 of the previous answer could not show whether the abort had
    // written it.
    toggle = 5;
    EXPECT_TRUE(Received(0x585, abort).ParseDownloadSDOSegmentResponse(&cob, &toggle, &code));
    EXPECT_EQ(toggle, 5);
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_FALSE(Received(0x585, {0x60}).ParseDownloadSDOSegmentResponse(&cob, &toggle, &code));
  }
  {  // initiate upload: specifier 2
    DWORD cob = 0, code = 7;
    BOOL e = 0, s = 0;
    BYTE n = 0, sub = 0;
    WORD index = 0;
    Bytes data;
    // 0x4B is 0x40 for specifier 2, 0x08 for n=2 and 0x03 for both flags. The reader still hands
    // out all four data bytes; leaving off the last two is the caller's part.
    EXPECT_TRUE(Received(0x585, {0x4B, 0x00, 0x10, 0x00, 0x92, 0x01, 0x00, 0x00})
                    .ParseInitiateSDOUploadResponse(&cob, &e, &s, &n, &index, &sub, &data, &code));
    EXPECT_EQ(e, 1);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(index, 0x1000);
    EXPECT_EQ(data, (Bytes{0x92, 0x01, 0x00, 0x00}));
    EXPECT_EQ(code, 0u);
    // Here an abort zeroes the index and subindex although its frame names 0x6040 and 1. The
    // initiate download reader passes them on, so the two differ in what a caller finds after an
    // abort.
    EXPECT_TRUE(Received(0x585, abort).ParseInitiateSDOUploadResponse(&cob, &e, &s, &n, &index, &sub, &data, &code));
    EXPECT_EQ(e + s + n + index + sub, 0);
    EXPECT_EQ(data, Bytes(4, 0));
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_FALSE(Received(0x585, {0x60}).ParseInitiateSDOUploadResponse(&cob, &e, &s, &n, &index, &sub, &data, &code));
    EXPECT_FALSE(
        Received(0x585, {0x43}).ParseInitiateSDOUploadResponse(&cob, &e, &s, &n, &index, &sub, nullptr, &code));
  }
  {  // upload segment: specifier 0
    DWORD cob = 0, code = 7;
    BOOL t = 0, c = 0;
    BYTE n = 0;
    Bytes data;
    // 0x1B is specifier 0 with toggle 0x10, n=5 (0x0A) and the last-segment bit 0x01. All seven
    // bytes come back regardless of n; a caller that applies n=5 keeps just 'a' and 'b'.
    EXPECT_TRUE(Received(0x585, {0x1B, 'a', 'b', 'c', 'd', 0, 0, 0})
                    .ParseUploadSDOSegmentResponse(&cob, &t, &n, &c, &data, &code));
    EXPECT_EQ(t, 1);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(data, (Bytes{'a', 'b', 'c', 'd', 0, 0, 0}));
    // After an abort c reads 1, the same as after a last segment, so the abort code has to be
    // looked at to tell an abort from a finished upload.
    EXPECT_TRUE(Received(0x585, abort).ParseUploadSDOSegmentResponse(&cob, &t, &n, &c, &data, &code));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(data, Bytes(7, 0));
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_FALSE(Received(0x585, {0x20}).ParseUploadSDOSegmentResponse(&cob, &t, &n, &c, &data, &code));
  }
  {  // network indication: specifier 7
    DWORD cob = 0, code = 7;
    WORD network = 0;
    BYTE node = 0;
    // 0xE0 >> 5 is 7. The network id stands where the other services have the index, low byte
    // first, and the node id stands in the place of the subindex.
    EXPECT_TRUE(Received(0x585, {0xE0, 0x02, 0x01, 0x09}).ParseNetworkIndicationResponse(&cob, &network, &node, &code));
    EXPECT_EQ(network, 0x0102);
    EXPECT_EQ(node, 9);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(Received(0x585, abort).ParseNetworkIndicationResponse(&cob, &network, &node, &code));
    EXPECT_EQ(network + node, 0);
    EXPECT_EQ(code, 0x06020000u);
    EXPECT_FALSE(Received(0x585, {0x60}).ParseNetworkIndicationResponse(&cob, &network, &node, &code));
  }
}

TEST(CANopenFrameTest, AnAnswerMatchesItsRequestBySpecifierAndMultiplexer) {
  // Byte 0 of the request, byte 0 of the received frame, whether it answers by specifier.
  struct Case {
    BYTE request;
    BYTE received;
    bool response;
  };
  // By the top three bits, the matching pairs are 0 to 1, 1 to 3, 2 to 2, 3 to 0, 4 to 4 and 7 to
  // 7. Requests with 5 or 6 have no answer of their own, but 0x80 answers them too, as the 0xA0
  // row shows. The lower bits play no part: 0x70 is answered by 0x1B.
  const Case cases[] = {
      {0x00, 0x20, true},  {0x00, 0x60, false}, {0x21, 0x60, true},  {0x21, 0x20, false}, {0x40, 0x43, true},
      {0x40, 0x60, false}, {0x60, 0x00, true},  {0x70, 0x1B, true},  {0x60, 0x20, false}, {0xE0, 0xE0, true},
      {0xE0, 0x60, false}, {0x80, 0x80, true},  {0x80, 0x60, false}, {0xA0, 0x00, false}, {0xC0, 0x40, false},
      {0x40, 0x80, true},  {0x21, 0x80, true},  {0xE0, 0x80, true},  {0xA0, 0x80, true},
  };
  for (const Case& c : cases) {
    // Both frames name the same object, so the result depends on the specifiers alone.
    const CCANopenFrame request = Received(0x605, {c.request, 0x00, 0x10, 0x00});
    const CCANopenFrame answer = Received(0x585, {c.received, 0x00, 0x10, 0x00});
    EXPECT_EQ(answer.IsResponseTo(&request), c.response) << std::hex << int(c.request) << " " << int(c.received);
  }
  // 0x80 answers each request it is paired with above, so the missing request alone makes this
  // false.
  EXPECT_FALSE(Received(0x585, {0x80}).IsResponseTo(nullptr));

  // The multiplexer counts only after an initiate request.
  const CCANopenFrame otherObject = Received(0x585, {0x80, 0x01, 0x10, 0x00});
  const CCANopenFrame otherSub = Received(0x585, {0x80, 0x00, 0x10, 0x01});
  const CCANopenFrame sameObject = Received(0x585, {0x80, 0x00, 0x10, 0x00});
  for (const BYTE initiate : {BYTE{0x21}, BYTE{0x40}}) {
    // The request is the object asked and the answer the argument, the reverse of IsResponseTo.
    // The direction matters, because the request's byte 0 decides whether index and subindex are
    // compared at all.
    const CCANopenFrame request = Received(0x605, {initiate, 0x00, 0x10, 0x00});
    EXPECT_TRUE(request.HasSameMultiplexer(&sameObject));
    EXPECT_FALSE(request.HasSameMultiplexer(&otherObject));
    EXPECT_FALSE(request.HasSameMultiplexer(&otherSub));
  }
  for (const BYTE other : {BYTE{0x00}, BYTE{0x60}, BYTE{0x80}, BYTE{0xE0}}) {
    // A segment or a network indication carries no object in bytes 1 to 3, so even a frame for
    // 0x1001 passes against these requests. Who needs a stricter match for them has to compare the
    // bytes itself.
    EXPECT_TRUE(Received(0x605, {other, 0x00, 0x10, 0x00}).HasSameMultiplexer(&otherObject));
  }
  EXPECT_FALSE(Received(0x605, {0x40}).HasSameMultiplexer(nullptr));
}

TEST(CANopenFrameTest, GetDataHandsOutAtMostEightBytes) {
  CCANopenFrame frame = Received(0x181, {1, 2, 3, 4, 5, 6, 7, 8});
  // The DLC is written directly to get a value beyond the eight bytes of the buffer; GetData has
  // to limit it and not read on.
  frame.m_wDlc = 12;
  EXPECT_EQ(frame.GetData(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  // The buffer still holds eight bytes; just the first three are handed out.
  frame.m_wDlc = 3;
  EXPECT_EQ(frame.GetData(), (Bytes{1, 2, 3}));
  frame.m_wDlc = 0;
  EXPECT_TRUE(frame.GetData().empty());
}

}  // namespace
