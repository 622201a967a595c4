/*
 * Exercises a GF(256) erasure coder from its lookup tables up to whole packet frames, in which
 * parity packets stand in for lost data packets. One fixture owns a coder; the other owns packet
 * buffers and the frame struct that points into them. Encoding writes headers and parity straight
 * into those buffers, so the tests inspect them, replace some packets with parity and decode in
 * place. A coder keeps a frame counter and the generator of its current shape, so earlier calls on
 * the same coder affect later ones. Fixed seeds keep the random bytes repeatable.
 */
#include "media/internal/erasure_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// A coder that is destroyed with the test.
struct EcCoder {
  // EXPECT is used because a fatal ASSERT cannot return from a constructor. A failed create is
  // therefore reported, but the test body still runs.
  EcCoder() { EXPECT_EQ(0, fec_coder_create(&coder)); }
  ~EcCoder() { fec_coder_destroy(&coder); }
  fec_coder coder;
};

// A frame of k data packets (each split after `split` bytes into part1/part2)
// and m parity packets, with its own buffers.
struct EcFrame {
  // `lengths` is reused cyclically, so {24} gives every packet 24 bytes. The frame holds raw
  // pointers into `data` and `parity`: resizing those vectors, or copying an EcFrame, leaves
  // pointers to the wrong buffers.
  EcFrame(int32_t k, int32_t m, int32_t packet_size, const std::vector<int32_t>& lengths, int32_t split,
          uint32_t seed) {
    memset(&frame, 0, sizeof frame);
    frame.k = k;
    frame.m = m;
    frame.packet_size = packet_size;
    std::mt19937 rng(seed);
    data.resize(static_cast<size_t>(k));
    // Parity starts as 0x77 rather than zero, so bytes the encoder fails to write do not pass for
    // zeros.
    parity.assign(static_cast<size_t>(m), std::vector<uint8_t>(static_cast<size_t>(packet_size), 0x77));
    for (int32_t j = 0; j < k; ++j) {
      const int32_t len = lengths[static_cast<size_t>(j) % lengths.size()];
      data[j].resize(static_cast<size_t>(len));
      for (auto& b : data[j]) b = static_cast<uint8_t>(rng());
      // A packet shorter than the split lies wholly in part1. With split 12 and length 10, part1
      // has 10 bytes and part2 has 0.
      const int32_t p1 = split < len ? split : len;
      frame.part1[j] = data[j].data();
      frame.part1_len[j] = p1;
      frame.part2[j] = data[j].data() + p1;
      frame.part2_len[j] = len - p1;
    }
    for (int32_t i = 0; i < m; ++i) frame.parity[i] = parity[i].data();
  }
  fec_frame frame;
  std::vector<std::vector<uint8_t>> data;
  std::vector<std::vector<uint8_t>> parity;
};

TEST(ErasureCodeTest, FieldTables) {
  gf_tables t;
  gf_init(&t);
  // The powers of 2 in the field. Doubling 128 gives 256, which is reduced by XOR with 0x11D to
  // 29, and 29 doubles to 58.
  const uint8_t first[10] = {1, 2, 4, 8, 16, 32, 64, 128, 29, 58};
  EXPECT_EQ(0, memcmp(first, t.exp, sizeof first));
  EXPECT_EQ(0u, t.log[1]);
  EXPECT_EQ(1u, t.log[2]);
  EXPECT_EQ(8u, t.log[29]);
  // Zero has no logarithm, so the tables pair it with 255, one past the real exponents 0 to 254.
  EXPECT_EQ(0, t.exp[255]);
  EXPECT_EQ(255u, t.log[0]);
  // exp walks every non-zero element once.
  std::vector<bool> seen(256, false);
  for (int i = 0; i < 255; ++i) {
    EXPECT_FALSE(seen[t.exp[i]]);
    seen[t.exp[i]] = true;
  }
  EXPECT_FALSE(seen[0]);
  for (int a = 1; a < 256; ++a) {
    EXPECT_EQ(a, gf_mul(&t, static_cast<uint8_t>(a), 1));
    EXPECT_EQ(1, gf_mul(&t, static_cast<uint8_t>(a), gf_div(&t, 1, static_cast<uint8_t>(a))));
  }
  EXPECT_EQ(0, gf_mul(&t, 0, 9));
}

TEST(ErasureCodeTest, EncodedFrameLayout) {
  EcCoder c;
  // Split 10 puts exactly the header in part1. Packet 2 is 10 bytes long, so it is all header and
  // its length field must be 0; the fields of the four packets are 54, 30, 0 and 47.
  EcFrame f(4, 2, 64, {64, 40, 10, 57}, 10, 7);
  ASSERT_EQ(0, fec_encode_frame(&c.coder, &f.frame));
  for (int32_t j = 0; j < 4; ++j) {
    const uint8_t* h = f.data[j].data();
    EXPECT_EQ(0xFE, h[0]);
    EXPECT_EQ(0u, h[1] | h[2] | h[3]);
    EXPECT_EQ(1, h[4]) << "the first frame of a coder is number 1";
    EXPECT_EQ(4, h[5]);
    EXPECT_EQ(2, h[6]);
    EXPECT_EQ(j, h[7]);
    EXPECT_EQ(static_cast<int>(f.data[j].size()) - 10, h[8] << 8 | h[9]);
  }
  for (int32_t i = 0; i < 2; ++i) {
    const uint8_t* h = f.parity[i].data();
    EXPECT_EQ(0xFE, h[0]);
    EXPECT_EQ(1, h[4]);
    // Parity packets are numbered on from the data packets, here 4 and 5, so one index byte
    // identifies either kind.
    EXPECT_EQ(4 + i, h[7]);
  }
  // A second frame carries the next number.
  ASSERT_EQ(0, fec_encode_frame(&c.coder, &f.frame));
  EXPECT_EQ(2, f.data[0][4]);
  EXPECT_EQ(2, f.parity[1][4]);
}

// Every two-loss pattern of a 4 + 2 frame restores the data packets exactly,
// headers and length fields included.
TEST(ErasureCodeTest, EveryTwoLossPatternRestoresTheData) {
  const int32_t k = 4, m = 2, size = 48;
  EcCoder enc;
  // Split 12 falls two bytes behind the header, so payload bytes lie in both parts and the encoder
  // has to treat the parts as one run.
  EcFrame f(k, m, size, {48, 30, 10, 41}, 12, 11);
  ASSERT_EQ(0, fec_encode_frame(&enc.coder, &f.frame));
  ASSERT_EQ(0, fec_encode_frame(&enc.coder, &f.frame));  // sequence 2 in the headers

  int patterns = 0;
  for (int32_t lost_a = 0; lost_a < k + m; ++lost_a) {
    for (int32_t lost_b = lost_a + 1; lost_b < k + m; ++lost_b) {
      ++patterns;
      SCOPED_TRACE(testing::Message() << "lost " << lost_a << " and " << lost_b);
      // Slot j: data packet j when it arrived, else the next received parity.
      std::vector<std::vector<uint8_t>> slots(k);
      std::vector<int32_t> parity_left;
      for (int32_t i = 0; i < m; ++i) {
        if (k + i != lost_a && k + i != lost_b) parity_left.push_back(i);
      }
      int32_t lens[FEC_MAX_PACKETS];
      int32_t indices[FEC_MAX_PACKETS];
      size_t next_parity = 0;
      for (int32_t j = 0; j < k; ++j) {
        if (j != lost_a && j != lost_b) {
          slots[j] = f.data[j];
        } else {
          // Parity cannot run out: with d data packets lost, 2 - d parity packets are lost too,
          // which leaves exactly d for the d empty slots.
          ASSERT_LT(next_parity, parity_left.size());
          // The slot gets a copy because decoding overwrites it in place, and `f` must stay intact
          // for the comparison and the next pattern.
          slots[j] = f.parity[parity_left[next_parity++]];
        }
        // A parity slot enters with the full 48 bytes. Decoding must put the real length there,
        // for example 10 when packet 2 was lost.
        lens[j] = static_cast<int32_t>(slots[j].size());
        indices[j] = slots[j][7];
      }
      uint8_t* packets[FEC_MAX_PACKETS];
      // Pointers are taken only after all slots are filled, since assigning to a slot can
      // reallocate its bytes.
      for (int32_t j = 0; j < k; ++j) packets[j] = slots[j].data();

      // A fresh decoder shows that recovery needs only the packets and the frame's shape, nothing
      // remembered from encoding.
      EcCoder dec;
      ASSERT_EQ(0, fec_decode_frame(&dec.coder, packets, lens, indices, k, m, size));
      for (int32_t j = 0; j < k; ++j) {
        EXPECT_EQ(j, indices[j]);
        ASSERT_EQ(static_cast<int32_t>(f.data[j].size()), lens[j]) << "slot " << j;
        EXPECT_EQ(0, memcmp(f.data[j].data(), slots[j].data(), f.data[j].size())) << "slot " << j;
      }
    }
  }
  EXPECT_EQ(15, patterns);
}

TEST(ErasureCodeTest, SinglePacketFrameParityRepeatsTheData) {
  EcCoder c;
  ASSERT_EQ(0, fec_coder_configure(&c.coder, 1, 3));
  // With k = 1 the generator has one coefficient per parity packet. Each is 1, so multiplying
  // leaves the data byte unchanged.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(1, c.coder.codec->generator[i]);
  EcFrame f(1, 3, 32, {32}, 10, 3);
  ASSERT_EQ(0, fec_encode_frame(&c.coder, &f.frame));
  for (int32_t i = 0; i < 3; ++i) {
    // The comparison starts at byte 8 because the first eight header bytes include the packet's
    // own index. The length field at bytes 8 and 9 is covered by parity, which is how a lost
    // packet's length can be recovered.
    EXPECT_EQ(0, memcmp(f.data[0].data() + 8, f.parity[i].data() + 8, 24)) << "parity " << i;
  }
}

TEST(ErasureCodeTest, FullWidthFrameLastParityRepeatsPacketZero) {
  EcCoder c;
  const int32_t k = 250, m = 6;
  std::vector<uint8_t> column(k);
  std::mt19937 rng(5);
  for (auto& b : column) b = static_cast<uint8_t>(rng());
  uint8_t parity[m];
  ASSERT_EQ(0, fec_encode_column(&c.coder, column.data(), k, parity, m));
  EXPECT_EQ(column[0], parity[m - 1]);
}

TEST(ErasureCodeTest, PacketCountLimit) {
  struct Case {
    int32_t k, m, want;
  };
  // The sum k + m may reach 256 but not pass it: 200 + 57 = 257 is refused and 200 + 56 is
  // accepted. At least one data packet is needed, while m may be 0.
  const Case cases[] = {{200, 57, -1}, {200, 56, 0}, {0, 2, -1}, {256, 0, 0}, {255, 1, 0}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(testing::Message() << "k " << cs.k << " m " << cs.m);
    EcCoder c;
    // For k = 0 the buffers are built for one packet and the frame's k is set afterwards, so there
    // is still a packet to compare with its earlier copy.
    EcFrame f(cs.k > 0 ? cs.k : 1, cs.m, 16, {16}, 10, 1);
    f.frame.k = cs.k;
    const std::vector<uint8_t> before = f.data[0];
    EXPECT_EQ(cs.want, fec_encode_frame(&c.coder, &f.frame));
    if (cs.want != 0) {
      EXPECT_EQ(before, f.data[0]) << "a refused frame writes nothing";
      // A refused frame must not use up a number, or the receiver would see a gap in the sequence.
      EXPECT_EQ(0u, c.coder.counter);
    } else {
      EXPECT_EQ(1u, c.coder.counter);
    }
  }
}

TEST(ErasureCodeTest, MalformedFramesAreRefused) {
  EcCoder c;
  EcFrame short_header(2, 1, 32, {32, 8}, 10, 1);  // packet 1 is shorter than its header
  EXPECT_EQ(-1, fec_encode_frame(&c.coder, &short_header.frame));
  EcFrame too_long(2, 1, 32, {32}, 10, 1);
  // Only the length grows, not the buffer: the packet now claims 33 bytes against a limit of 32.
  // The check has to come before any read of the packet.
  too_long.frame.part2_len[1] += 1;  // beyond the packet size
  EXPECT_EQ(-1, fec_encode_frame(&c.coder, &too_long.frame));
  EXPECT_EQ(0u, c.coder.counter);
}

TEST(ErasureCodeTest, ChangingShapeRebuildsTheGenerator) {
  EcCoder c;
  EcFrame a(3, 2, 24, {24}, 10, 1);
  EcFrame b(5, 2, 24, {24}, 10, 2);
  ASSERT_EQ(0, fec_encode_frame(&c.coder, &a.frame));
  EXPECT_EQ(3, c.coder.k);
  ASSERT_EQ(0, fec_encode_frame(&c.coder, &b.frame));
  EXPECT_EQ(5, c.coder.k);
  EXPECT_EQ(5, c.coder.codec->k);
  EXPECT_EQ(1, a.data[0][4]);
  // Numbering continues across a change of shape; only the generator is rebuilt.
  EXPECT_EQ(2, b.data[0][4]);

  // Data packet 0 of the 5-packet frame, lost, comes back from parity 0.
  uint8_t* packets[5];
  int32_t lens[5];
  int32_t indices[5];
  std::vector<uint8_t> p0 = b.parity[0];
  for (int32_t j = 0; j < 5; ++j) {
    // Parity 0 takes the place of the lost packet and brings index 5, the first number after data
    // packets 0 to 4.
    packets[j] = j == 0 ? p0.data() : b.data[j].data();
    lens[j] = 24;
    indices[j] = packets[j][7];
  }
  // The m argument is the 2 the frame was encoded with, although only one parity packet is
  // supplied.
  ASSERT_EQ(0, fec_decode_frame(&c.coder, packets, lens, indices, 5, 2, 24));
  EXPECT_EQ(b.data[0], p0);
}

TEST(ErasureCodeTest, DecodeRefusesWhatCannotBeRestored) {
  EcCoder c;
  EcFrame f(3, 2, 20, {20}, 10, 9);
  ASSERT_EQ(0, fec_encode_frame(&c.coder, &f.frame));
  std::vector<uint8_t> p0 = f.parity[0];
  std::vector<uint8_t> p0_copy = p0;
  uint8_t* packets[3] = {f.data[0].data(), p0.data(), p0_copy.data()};
  int32_t lens[3] = {20, 20, 20};
  // Two slots need filling but the same parity packet gives only one independent equation, so the
  // system cannot be solved.
  int32_t dup_indices[3] = {0, 3, 3};  // one parity packet twice
  EXPECT_EQ(-1, fec_decode_frame(&c.coder, packets, lens, dup_indices, 3, 2, 20));
  // A 3 + 2 frame has indices 0 to 4, so 5 is the first invalid one.
  int32_t out_of_range[3] = {0, 3, 5};
  EXPECT_EQ(-1, fec_decode_frame(&c.coder, packets, lens, out_of_range, 3, 2, 20));
  int32_t short_lens[3] = {20, 20, 12};  // a parity slot shorter than the packet
  int32_t good[3] = {0, 3, 4};
  EXPECT_EQ(-1, fec_decode_frame(&c.coder, packets, short_lens, good, 3, 2, 20));
  EXPECT_EQ(f.parity[0], p0) << "nothing was written";

  // The plain codec: fewer than k symbols present.
  fec_codec* codec = c.coder.codec;
  uint8_t d[3] = {1, 2, 3};
  uint8_t par[2] = {0, 0};
  uint8_t* dp[3] = {&d[0], &d[1], &d[2]};
  uint8_t* pp[2] = {&par[0], &par[1]};
  fec_encode(codec, dp, pp);
  // Flags list the data symbols first, then parity. Here d[0] and par[0] are present, two symbols
  // where three are needed.
  const uint8_t too_few[5] = {1, 0, 0, 1, 0};
  // The marker 0xEE shows that the refused decode left the lost bytes alone, and that the later
  // one really fills them.
  d[1] = d[2] = 0xEE;
  EXPECT_EQ(-1, fec_decode(codec, dp, pp, too_few));
  EXPECT_EQ(0xEE, d[1]);
  const uint8_t enough[5] = {1, 0, 0, 1, 1};
  EXPECT_EQ(0, fec_decode(codec, dp, pp, enough));
  EXPECT_EQ(2, d[1]);
  EXPECT_EQ(3, d[2]);
}

TEST(ErasureCodeTest, ColumnDecodeFillsParitySlotsInIndexOrder) {
  EcCoder c;
  const uint8_t data[4] = {10, 20, 30, 40};
  uint8_t parity[2];
  ASSERT_EQ(0, fec_encode_column(&c.coder, data, 4, parity, 2));
  // Packets 0 and 2 lost; slots hold 4, 1, 5, 3 (in that order).
  uint8_t column[4] = {parity[0], data[1], parity[1], data[3]};
  const int32_t indices[4] = {4, 1, 5, 3};
  ASSERT_EQ(0, fec_decode_column(&c.coder, column, indices, 4, 2));
  // Slot j ends up with packet j: the slot that held parity 4 now has packet 0, and the one that
  // held parity 5 has packet 2.
  EXPECT_EQ(10, column[0]);
  EXPECT_EQ(20, column[1]);
  EXPECT_EQ(30, column[2]);
  EXPECT_EQ(40, column[3]);
}

TEST(ErasureCodeTest, MatrixInversion) {
  EcCoder c;
  const fec_codec* codec = c.coder.codec;
  std::mt19937 rng(17);
  const int32_t n = 6;
  std::vector<uint8_t> a(n * n);
  for (auto& x : a) x = static_cast<uint8_t>(rng());
  // Inversion works in place, so the original matrix is kept for the product below.
  std::vector<uint8_t> inv = a;
  ASSERT_EQ(0, gf_invert_matrix(codec, inv.data(), n));
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      uint8_t acc = 0;
      // Addition in this field is XOR, so the sum of products starts at 0 and must give the
      // identity matrix.
      for (int32_t t = 0; t < n; ++t) acc ^= gf_mul(&codec->gf, a[i * n + t], inv[t * n + j]);
      EXPECT_EQ(i == j ? 1 : 0, acc) << i << "," << j;
    }
  }
  uint8_t singular[9] = {1, 2, 3, 1, 2, 3, 4, 5, 6};  // two equal rows
  EXPECT_EQ(-1, gf_invert_matrix(codec, singular, 3));
}

}  // namespace
