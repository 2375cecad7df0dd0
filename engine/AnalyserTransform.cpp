/*
 * Computes the magnitude spectrum of a real frame of `size` samples using a complex transform of
 * half that length. The constructor fills two tables once: the radix-4 twiddles, packed pass by
 * pass as three runs of `stride` values, and the split factors e^(-2 pi i k / size).
 * computeMagnitudes calls transformHalf, which reads the frame as half complex samples and
 * ping-pongs between the re0/im0 and re1/im1 buffers. It then turns that half-size result into
 * bins 0 .. half - 1 of the real spectrum. When SSE2 is available, both stages work on four lanes
 * at once; otherwise equivalent scalar loops run.
 */
#include "engine/AnalyserTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // Set for builds that target SSE2 or x64, where SSE2 is always present; every #if below selects
 // on it.
 #define KESTRELWAVE_ANALYSER_SSE 1
#endif

namespace kestrelwave
{
AnalyserTransform::AnalyserTransform() noexcept
{
    // Twiddles in double precision, rounded once.
    auto offset = 0;

    // One block per pass after the first, for stride 4, 16, 64, ... below half. Each block holds
    // w^(r k) for r = 1, 2, 3 and k below stride, with w = e^(-2 pi i / (4 stride)), in the order
    // transformHalf reads them through twiddleOffset. Example: the stride-4 block fills entries
    // 0..11, so the stride-16 block starts at 12.
    for (int stride = 4; stride < half; stride *= 4)
    {
        for (int r = 1; r <= 3; ++r)
        {
            for (int k = 0; k < stride; ++k)
            {
                const auto angle = -2.0 * std::numbers::pi * static_cast<double> (r * k) / static_cast<double> (4 * stride);
                passTwiddleRe[static_cast<size_t> (offset + k)] = static_cast<float> (std::cos (angle));
                passTwiddleIm[static_cast<size_t> (offset + k)] = static_cast<float> (std::sin (angle));
            }

            offset += stride;
        }
    }

    // Split factors for bins 0 .. half - 1 of the full-length transform, read by both the scalar
    // splitBin and the vector loop.
    for (int k = 0; k < half; ++k)
    {
        const auto angle = -2.0 * std::numbers::pi * static_cast<double> (k) / static_cast<double> (size);
        splitRe[static_cast<size_t> (k)] = static_cast<float> (std::cos (angle));
        splitIm[static_cast<size_t> (k)] = static_cast<float> (std::sin (angle));
    }
}

namespace
{
#if KESTRELWAVE_ANALYSER_SSE
struct ComplexVector
{
    // Four complex values held as separate real and imaginary vectors, one value per lane.
    __m128 re, im;
};

inline ComplexVector multiply (ComplexVector x, __m128 wr, __m128 wi) noexcept
{
    // A complex product per lane: (a + ib)(c + id) = (ac - bd) + i(ad + bc).
    return { _mm_sub_ps (_mm_mul_ps (x.re, wr), _mm_mul_ps (x.im, wi)),
             _mm_add_ps (_mm_mul_ps (x.re, wi), _mm_mul_ps (x.im, wr)) };
}

// A forward four-point DFT of four lanes at once.
inline void butterfly4 (ComplexVector x0, ComplexVector x1, ComplexVector x2, ComplexVector x3, ComplexVector* y) noexcept
{
    // a and b combine inputs 0 and 2, and c and d combine inputs 1 and 3. y[1] adds -i d and y[3]
    // adds +i d, which gives the forward transform's sign pattern.
    const auto ar = _mm_add_ps (x0.re, x2.re), ai = _mm_add_ps (x0.im, x2.im);
    const auto br = _mm_sub_ps (x0.re, x2.re), bi = _mm_sub_ps (x0.im, x2.im);
    const auto cr = _mm_add_ps (x1.re, x3.re), ci = _mm_add_ps (x1.im, x3.im);
    const auto dr = _mm_sub_ps (x1.re, x3.re), di = _mm_sub_ps (x1.im, x3.im);

    y[0] = { _mm_add_ps (ar, cr), _mm_add_ps (ai, ci) };
    y[1] = { _mm_add_ps (br, di), _mm_sub_ps (bi, dr) };
    y[2] = { _mm_sub_ps (ar, cr), _mm_sub_ps (ai, ci) };
    y[3] = { _mm_sub_ps (br, di), _mm_add_ps (bi, dr) };
}
#endif
} // namespace

// Stockham radix-4 passes (natural order in and out). The first pass takes the frame's even
// samples as real parts and its odd samples as imaginary parts; pass p then combines runs of
// `stride` sub-transforms into runs four times as long. Returns the buffer pair holding Z.
std::pair<const float*, const float*> AnalyserTransform::transformHalf (const float* frame) noexcept
{
    float* outRe = re0.data();
    float* outIm = im0.data();

#if KESTRELWAVE_ANALYSER_SSE
    // The first pass has stride 1 and needs no twiddles, since every factor is w^0 = 1. Group b
    // reads complex samples b, b + quarter, b + 2 quarter and b + 3 quarter, and writes its four
    // outputs side by side at 4 b .. 4 b + 3. This loop handles groups b .. b + 3 together.
    for (int b = 0; b < quarter; b += 4)
    {
        ComplexVector x[4];

        for (int r = 0; r < 4; ++r)
        {
            // The eight floats are four interleaved samples; the shuffles gather the even
            // positions into re and the odd ones into im.
            const auto* source = frame + 2 * (b + r * quarter);
            const auto low = _mm_loadu_ps (source), high = _mm_loadu_ps (source + 4);
            x[r] = { _mm_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1)) };
        }

        ComplexVector y[4];
        butterfly4 (x[0], x[1], x[2], x[3], y);

        // Lane j of y[r] belongs at 4 (b + j) + r: a 4 x 4 transpose.
        _MM_TRANSPOSE4_PS (y[0].re, y[1].re, y[2].re, y[3].re);
        _MM_TRANSPOSE4_PS (y[0].im, y[1].im, y[2].im, y[3].im);

        for (int j = 0; j < 4; ++j)
        {
            _mm_store_ps (outRe + 4 * (b + j), y[j].re);
            _mm_store_ps (outIm + 4 * (b + j), y[j].im);
        }
    }
#else
    // The same first pass, one group at a time.
    for (int b = 0; b < quarter; ++b)
    {
        float xr[4], xi[4];

        for (int r = 0; r < 4; ++r)
        {
            xr[r] = frame[2 * (b + r * quarter)];
            xi[r] = frame[2 * (b + r * quarter) + 1];
        }

        const auto ar = xr[0] + xr[2], ai = xi[0] + xi[2], br = xr[0] - xr[2], bi = xi[0] - xi[2];
        const auto cr = xr[1] + xr[3], ci = xi[1] + xi[3], dr = xr[1] - xr[3], di = xi[1] - xi[3];

        outRe[4 * b] = ar + cr;      outIm[4 * b] = ai + ci;
        outRe[4 * b + 1] = br + di;  outIm[4 * b + 1] = bi - dr;
        outRe[4 * b + 2] = ar - cr;  outIm[4 * b + 2] = ai - ci;
        outRe[4 * b + 3] = br - di;  outIm[4 * b + 3] = bi + dr;
    }
#endif

    const float* inRe = outRe;
    const float* inIm = outIm;
    outRe = re1.data();
    outIm = im1.data();
    auto twiddleOffset = 0;

    // Each later pass combines four sub-transforms of length stride into one of length 4 stride.
    // Input k + r quarter of group `first` is multiplied by w^(r k), and the four results go to 4
    // first + k + r stride. Example with half = 64: quarter is 16, and after the first pass the
    // strides are 4 and 16, ending at transforms of length 64.
    for (int stride = 4; stride < half; stride *= 4)
    {
        const auto* w1r = passTwiddleRe.data() + twiddleOffset;
        const auto* w1i = passTwiddleIm.data() + twiddleOffset;
        const auto* w2r = w1r + stride;
        const auto* w2i = w1i + stride;
        const auto* w3r = w2r + stride;
        const auto* w3i = w2i + stride;
        // The pass's three twiddle runs are used up here, matching the layout the constructor
        // wrote.
        twiddleOffset += 3 * stride;

        for (int first = 0; first < quarter; first += stride)
        {
            const auto* sr = inRe + first;
            const auto* si = inIm + first;
            auto* dr = outRe + 4 * first;
            auto* di = outIm + 4 * first;

#if KESTRELWAVE_ANALYSER_SSE
            // stride is at least 4 in these passes, so k always steps in whole vectors.
            for (int k = 0; k < stride; k += 4)
            {
                const ComplexVector x0 { _mm_load_ps (sr + k), _mm_load_ps (si + k) };
                const auto x1 = multiply ({ _mm_load_ps (sr + k + quarter), _mm_load_ps (si + k + quarter) }, _mm_load_ps (w1r + k), _mm_load_ps (w1i + k));
                const auto x2 = multiply ({ _mm_load_ps (sr + k + 2 * quarter), _mm_load_ps (si + k + 2 * quarter) }, _mm_load_ps (w2r + k), _mm_load_ps (w2i + k));
                const auto x3 = multiply ({ _mm_load_ps (sr + k + 3 * quarter), _mm_load_ps (si + k + 3 * quarter) }, _mm_load_ps (w3r + k), _mm_load_ps (w3i + k));

                ComplexVector y[4];
                butterfly4 (x0, x1, x2, x3, y);

                for (int r = 0; r < 4; ++r)
                {
                    _mm_store_ps (dr + k + r * stride, y[r].re);
                    _mm_store_ps (di + k + r * stride, y[r].im);
                }
            }
#else
            for (int k = 0; k < stride; ++k)
            {
                const auto r0 = sr[k], i0 = si[k];
                const auto x1r = sr[k + quarter], x1i = si[k + quarter];
                const auto x2r = sr[k + 2 * quarter], x2i = si[k + 2 * quarter];
                const auto x3r = sr[k + 3 * quarter], x3i = si[k + 3 * quarter];

                const auto r1 = x1r * w1r[k] - x1i * w1i[k], i1 = x1r * w1i[k] + x1i * w1r[k];
                const auto r2 = x2r * w2r[k] - x2i * w2i[k], i2 = x2r * w2i[k] + x2i * w2r[k];
                const auto r3 = x3r * w3r[k] - x3i * w3i[k], i3 = x3r * w3i[k] + x3i * w3r[k];

                const auto ar = r0 + r2, ai = i0 + i2, br = r0 - r2, bi = i0 - i2;
                const auto cr = r1 + r3, ci = i1 + i3, ddr = r1 - r3, ddi = i1 - i3;

                dr[k] = ar + cr;                di[k] = ai + ci;
                dr[k + stride] = br + ddi;      di[k + stride] = bi - ddr;
                dr[k + 2 * stride] = ar - cr;   di[k + 2 * stride] = ai - ci;
                dr[k + 3 * stride] = br - ddi;  di[k + 3 * stride] = bi + ddr;
            }
#endif
        }

        // The output just written becomes the next pass's input, and the other buffer pair becomes
        // the output. The first pass wrote re0/im0, so later passes alternate re1, re0, and so on.
        inRe = outRe;
        inIm = outIm;
        outRe = inRe == re1.data() ? re0.data() : re1.data();
        outIm = inIm == im1.data() ? im0.data() : im1.data();
    }

    // After the loop, the input pointers name the buffer written last (re0/im0 when no later pass
    // ran).
    return { inRe, inIm };
}

void AnalyserTransform::computeMagnitudes (const float* frame, float* magnitudes) noexcept
{
    // Z holds half complex bins of the sequence x[2n] + i x[2n+1].
    const auto transformed = transformHalf (frame);
    const auto* zr = transformed.first;
    const auto* zi = transformed.second;

    // Split the half-size transform Z into the real frame's spectrum X:
    // X[k] = (Z[k] + conj Z[M-k]) / 2 - i w^k (Z[k] - conj Z[M-k]) / 2, with w = e^(-2 pi i / N)
    // and Z[M] = Z[0].
    const auto splitBin = [&] (int k)
    {
        // The mask maps k = 0 to mirror 0, so Z[half] reads as Z[0]; for every other k the mirror
        // is half - k.
        const auto mirror = (half - k) & (half - 1);
        const auto ar = zr[k], ai = zi[k], br = zr[mirror], bi = zi[mirror];
        // even holds the first term of the formula above, and odd holds the difference already
        // multiplied by -i / 2, so the next lines only add w^k times odd.
        const auto evenRe = 0.5f * (ar + br), evenIm = 0.5f * (ai - bi);
        const auto oddRe = 0.5f * (ai + bi), oddIm = 0.5f * (br - ar);
        const auto wr = splitRe[static_cast<size_t> (k)], wi = splitIm[static_cast<size_t> (k)];
        const auto xr = evenRe + (wr * oddRe - wi * oddIm);
        const auto xi = evenIm + (wr * oddIm + wi * oddRe);
        // The result is the magnitude itself, not its square.
        return std::sqrt (xr * xr + xi * xi);
    };

#if KESTRELWAVE_ANALYSER_SSE
    // Bins 0..3 reach round to Z[0]; from bin 4 on, the mirrors of four bins lie side by side.
    for (int k = 0; k < 4; ++k)
        magnitudes[k] = splitBin (k);

    const auto halfVector = _mm_set1_ps (0.5f);

    for (int k = 4; k < half; k += 4)
    {
        const auto ar = _mm_load_ps (zr + k), ai = _mm_load_ps (zi + k);
        // The unaligned load fetches Z[half - k - 3] .. Z[half - k], and reversing it lines lane j
        // up with bin k + j. Example with k = 4 and half = 64: the lanes get Z[60], Z[59], Z[58]
        // and Z[57].
        const auto reversedRe = _mm_loadu_ps (zr + half - k - 3), reversedIm = _mm_loadu_ps (zi + half - k - 3);
        const auto br = _mm_shuffle_ps (reversedRe, reversedRe, _MM_SHUFFLE (0, 1, 2, 3));
        const auto bi = _mm_shuffle_ps (reversedIm, reversedIm, _MM_SHUFFLE (0, 1, 2, 3));

        // The same arithmetic as splitBin, for four bins at once.
        const auto evenRe = _mm_mul_ps (halfVector, _mm_add_ps (ar, br)), evenIm = _mm_mul_ps (halfVector, _mm_sub_ps (ai, bi));
        const auto oddRe = _mm_mul_ps (halfVector, _mm_add_ps (ai, bi)), oddIm = _mm_mul_ps (halfVector, _mm_sub_ps (br, ar));
        const auto wr = _mm_load_ps (splitRe.data() + k), wi = _mm_load_ps (splitIm.data() + k);
        const auto xr = _mm_add_ps (evenRe, _mm_sub_ps (_mm_mul_ps (wr, oddRe), _mm_mul_ps (wi, oddIm)));
        const auto xi = _mm_add_ps (evenIm, _mm_add_ps (_mm_mul_ps (wr, oddIm), _mm_mul_ps (wi, oddRe)));
        _mm_storeu_ps (magnitudes + k, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (xr, xr), _mm_mul_ps (xi, xi))));
    }
#else
    for (int k = 0; k < half; ++k)
        magnitudes[k] = splitBin (k);
#endif
}
} // namespace kestrelwave
