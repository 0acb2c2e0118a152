/*
 * Builds, combines, inverts and applies 4x4 matrices for row vectors, so the left factor of a
 * product acts first and the translation sits in row 3. The kind rises from identity through
 * linear and affine to full and tells which entries of m hold data; the others are implied and may
 * be stale. A method that raises the kind must therefore write the entries it exposes, and
 * whole-matrix work expands them first. Post-operations multiply on the right and change columns,
 * while their Pre counterparts multiply on the left and change rows.
 */
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cmath>

namespace vyk {

namespace {

// Angles closer to 0 than this are not worth a rotation.
constexpr float kSkipAngle = 0.0001f;

// Both comparisons are strict, so exactly 0.0001 still rotates. A NaN angle fails them and is not
// skipped, so it shows up in the matrix.
bool SkipAngle(float angle) { return -kSkipAngle < angle && angle < kSkipAngle; }

// The four rows of a matrix with the entries its kind implies filled in.
template <typename Row>
void ExpandedRows(const Matrix& a, Row rows[4])
{
    if (a.kind == Matrix::kIdentity) {
        rows[0] = Row::Make(1.0f, 0.0f, 0.0f, 0.0f);
        rows[1] = Row::Make(0.0f, 1.0f, 0.0f, 0.0f);
        rows[2] = Row::Make(0.0f, 0.0f, 1.0f, 0.0f);
        rows[3] = Row::Make(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    if (a.kind == Matrix::kFull) {
        for (int r = 0; r < 4; ++r)
            rows[r] = Row::Load(a.m[r]);
        return;
    }
    // Lane 3 is overwritten after loading because column 3 may be stale below kFull. For a linear
    // matrix row 3 is not read at all, as its translation may be stale too.
    for (int r = 0; r < 3; ++r)
        rows[r] = Row::Load(a.m[r]).WithLane3(0.0f);
    rows[3] = a.kind == Matrix::kLinear ? Row::Make(0.0f, 0.0f, 0.0f, 1.0f) : Row::Load(a.m[3]).WithLane3(1.0f);
}

}  // namespace

template <typename Row>
void Matrix::Product(Matrix& out, const Matrix& first, const Matrix& second)
{
    // The identity cases come first because an identity's entries can't be relied on. Two
    // placements never need column 3, so the sixteen-entry product is kept for when either factor
    // is full.
    if (second.kind == kIdentity) {
        out = first;
        return;
    }
    if (first.kind == kIdentity) {
        out = second;
        return;
    }
    if (first.kind == kFull || second.kind == kFull) {
        Row f[4], s[4];
        ExpandedRows(first, f);
        ExpandedRows(second, s);
        StoreFullProduct(out, f[0], f[1], f[2], f[3], s[0], s[1], s[2], s[3]);
        return;
    }
    PlacementProduct<Row>(out, first, second);
}

// Writes out the entries the kind implies but leaves the kind itself alone, so the matrix means
// the same before and after. Callers that then put other values into those entries must raise the
// kind themselves.
void Matrix::Expand()
{
    if (kind == kFull)
        return;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][3] = 1.0f;
    if (kind <= kLinear)
        m[3][0] = m[3][1] = m[3][2] = 0.0f;
    if (kind == kIdentity)
        SetLinearRows(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void Matrix::SetLinearRows(float r00, float r01, float r02, float r10, float r11, float r12, float r20, float r21,
                           float r22)
{
    m[0][0] = r00; m[0][1] = r01; m[0][2] = r02;
    m[1][0] = r10; m[1][1] = r11; m[1][2] = r12;
    m[2][0] = r20; m[2][1] = r21; m[2][2] = r22;
}

void Matrix::SetFromArray(const float values[16])
{
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = values[i];
    kind = kFull;
}

// The quaternion must have unit length, or the rows come out scaled and skewed. A quarter turn
// about z has z = w = 0.7071, so zz and zw are 0.5 and row 0 becomes (0, 1, 0): x turns onto y.
void Matrix::SetRotation(const Quat& q, const Vec3* translation)
{
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    SetLinearRows(1.0f - 2.0f * (yy + zz), 2.0f * (xy + zw), 2.0f * (xz - yw),
                  2.0f * (xy - zw), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + xw),
                  2.0f * (xz + yw), 2.0f * (yz - xw), 1.0f - 2.0f * (xx + yy));
    kind = kLinear;
    if (translation)
        SetTranslation(*translation);
}

void Matrix::SetRows(const Vec3& row0, const Vec3& row1, const Vec3& row2, const Vec3* translation)
{
    SetLinearRows(row0.x, row0.y, row0.z, row1.x, row1.y, row1.z, row2.x, row2.y, row2.z);
    kind = kLinear;
    if (translation)
        SetTranslation(*translation);
}

// All-zero angles only set the kind and leave m as it was, which lets later products take their
// identity shortcuts.
void Matrix::SetEuler(const Vec3& angles)
{
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f) {
        kind = kIdentity;
        return;
    }
    SetEulerRows(angles);
    kind = kLinear;
}

// The rows of Rx * Ry * Rz multiplied out: a row vector turns about x first, then y, then z. The
// kind is left to the caller.
void Matrix::SetEulerRows(const Vec3& angles)
{
    float cx = std::cos(angles.x), sx = std::sin(angles.x);
    float cy = std::cos(angles.y), sy = std::sin(angles.y);
    float cz = std::cos(angles.z), sz = std::sin(angles.z);
    SetLinearRows(cy * cz, cy * sz, -sy,
                  sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy,
                  cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy);
}

void Matrix::SetEulerTranslation(const Vec3& angles, const Vec3& position)
{
    // SetEuler, then the translation, written at once: placing things is done every frame for every
    // moving creature.
    if (angles.x == 0.0f && angles.y == 0.0f && angles.z == 0.0f)
        SetLinearRows(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    else
        SetEulerRows(angles);
    m[3][0] = position.x;
    m[3][1] = position.y;
    m[3][2] = position.z;
    // The kind is affine even for zero angles and a zero position, which is why the identity rows
    // are written out above.
    kind = kAffine;
}

void Matrix::SetAxisAngle(const Vec3& axis, float angle)
{
    Quat q;
    q.SetAxisAngle(axis, angle);
    SetRotation(q);
}

void Matrix::ToAxisAngle(Vec3* axis, float* angle) const
{
    Quat q;
    q.SetFromMatrix(*this);
    q.ToAxisAngle(axis, angle);
}

// Looks down -z and maps depth to 0..1 after the division by w = -z. With nearZ 1 and farZ 101,
// m[2][2] and m[3][2] are both -1.01: z = -1 gives 0 / 1, and z = -101 gives 101 / 101. The two
// distances must differ, and fov is the angle along y, since aspect divides only the x scale.
void Matrix::SetPerspective(float fov, float aspect, float nearZ, float farZ)
{
    float g = nearZ * std::tan(fov / 2.0f);
    for (auto& row : m)
        for (float& entry : row)
            entry = 0.0f;
    m[0][0] = nearZ / (aspect * g);
    m[1][1] = nearZ / g;
    m[2][2] = -farZ / (farZ - nearZ);
    m[2][3] = -1.0f;
    m[3][2] = -farZ * nearZ / (farZ - nearZ);
    kind = kFull;
}

// The factors swap places on the way to Product: the result is b * a, so b acts on a point before
// a does. When this matrix is also a factor, the result is built apart so that no input is
// overwritten while still needed.
template <typename Row>
void Matrix::MultiplyGeneral(const Matrix& a, const Matrix& b)
{
    if (this == &a || this == &b) {
        Matrix result;
        Product<Row>(result, b, a);
        *this = result;
        return;
    }
    Product<Row>(*this, b, a);
}

// The template's body lives in this source file, so other sources can link only to the row types
// instantiated here.
template void Matrix::MultiplyGeneral<ScalarMatrixRow>(const Matrix& a, const Matrix& b);
#if defined(__SSE2__)
template void Matrix::MultiplyGeneral<Sse2MatrixRow>(const Matrix& a, const Matrix& b);
#endif

Matrix& Matrix::operator*=(const Matrix& other)
{
    // The current matrix stays the left factor, so other acts after it; PreMultiply puts other
    // first instead.
    Matrix result;
    Product<MatrixRow>(result, *this, other);
    *this = result;
    return *this;
}

void Matrix::PreMultiply(const Matrix& other)
{
    Matrix result;
    Product<MatrixRow>(result, other, *this);
    *this = result;
}

void Matrix::MultiplyRotation(const Matrix& other)
{
    if (other.kind == kIdentity)
        return;
    if (kind == kIdentity) {
        // I * m.R = m.R; the translation stays the identity's.
        const float(*o)[4] = other.m;
        SetLinearRows(o[0][0], o[0][1], o[0][2], o[1][0], o[1][1], o[1][2], o[2][0], o[2][1], o[2][2]);
        kind = kLinear;
        return;
    }
    // Only the 3x3 part is replaced; translation, column 3 and kind stay. The products are
    // collected apart because each new row needs all three old entries of its row, and other may
    // be this same matrix.
    float r[3][3];
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c)
            r[row][c] = m[row][0] * other.m[0][c] + m[row][1] * other.m[1][c] + m[row][2] * other.m[2][c];
    SetLinearRows(r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0], r[2][1], r[2][2]);
}

bool Matrix::Invert()
{
    if (kind == kIdentity)
        return true;
    if (kind == kFull)
        return InvertGeneral(Matrix(*this), this);
    if (kind == kAffine) {
        // Below kFull the inverse is the transpose, which holds only while the rows are
        // perpendicular and of unit length. The new translation is -t times that transpose, the
        // dot products of t with the old rows, so it has to be computed before the swaps.
        Vec3 t{m[3][0], m[3][1], m[3][2]};
        for (int i = 0; i < 3; ++i)
            m[3][i] = -(t.x * m[i][0] + t.y * m[i][1] + t.z * m[i][2]);
    }
    std::swap(m[0][1], m[1][0]);
    std::swap(m[0][2], m[2][0]);
    std::swap(m[1][2], m[2][1]);
    return true;
}

bool Matrix::Inverted(Matrix* out) const
{
    *out = *this;
    return out->Invert();
}

bool Matrix::InvertGeneral(const Matrix& source, Matrix* destination)
{
    // Working on an expanded copy gives the formulas all sixteen entries whatever the kind, and
    // keeps them intact while the destination is written.
    Matrix e = source.Expanded();
    const float(*a)[4] = e.m;
    // Determinants of 2x2 minors of the top two and the bottom two rows.
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Laplace expansion over row pairs: each minor of the top two rows meets the minor of the
    // bottom two rows in the other two columns. The same twelve minors serve every cofactor below.
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    float scale = 1.0f / det;
    // Testing the reciprocal also catches a NaN determinant and one so small that dividing by it
    // overflows, such as 1e-39. The destination then becomes the identity rather than being left
    // half written.
    if (det == 0.0f || !std::isfinite(scale)) {
        destination->SetIdentity();
        return false;
    }
    float(*d)[4] = destination->m;
    d[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * scale;
    d[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * scale;
    d[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * scale;
    d[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * scale;
    d[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * scale;
    d[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * scale;
    d[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * scale;
    d[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * scale;
    d[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * scale;
    d[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * scale;
    d[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * scale;
    d[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * scale;
    d[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * scale;
    d[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * scale;
    d[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * scale;
    d[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * scale;
    destination->kind = source.kind;
    return true;
}

void Matrix::Transpose()
{
    // The swaps reach column 3 and row 3, so their implied values have to be in place first.
    Expand();
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
            std::swap(m[r][c], m[c][r]);
    // The translation has moved into column 3, which only a full matrix reads.
    if (kind == kAffine)
        kind = kFull;
}

void Matrix::ScaleAll(float s)
{
    if (s == 1.0f)
        return;
    // The loop below multiplies all sixteen entries, so the implied ones must hold real values by
    // then.
    Expand();
    if (kind == kIdentity)
        kind = kAffine;
    if (s != -1.0f)
        kind = kFull;
    for (auto& row : m)
        for (float& entry : row)
            entry *= s;
}

bool Matrix::operator==(const Matrix& other) const
{
    if (kind == kIdentity && other.kind == kIdentity)
        return true;
    // Comparing expanded copies makes the kind irrelevant: a linear matrix holding identity rows
    // equals one marked identity. A NaN entry makes the two unequal.
    Matrix a = Expanded();
    Matrix b = other.Expanded();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(a.m[r][c] == b.m[r][c]))
                return false;
    return true;
}

// A skipped turn is dropped, not saved up: repeated calls with 0.00005 never move the matrix.
// Callers that turn in tiny steps should add up the angle and rebuild from it.
void Matrix::RotateX(float angle)
{
    if (!SkipAngle(angle))
        RotateXSinCos(std::sin(angle), std::cos(angle));
}

void Matrix::RotateY(float angle)
{
    if (!SkipAngle(angle))
        RotateYSinCos(std::sin(angle), std::cos(angle));
}

void Matrix::RotateZ(float angle)
{
    if (!SkipAngle(angle))
        RotateZSinCos(std::sin(angle), std::cos(angle));
}

void Matrix::PreRotateX(float angle)
{
    if (!SkipAngle(angle))
        PreRotateXSinCos(std::sin(angle), std::cos(angle));
}

void Matrix::PreRotateY(float angle)
{
    if (!SkipAngle(angle))
        PreRotateYSinCos(std::sin(angle), std::cos(angle));
}

void Matrix::PreRotateZ(float angle)
{
    if (!SkipAngle(angle))
        PreRotateZSinCos(std::sin(angle), std::cos(angle));
}

// Post-rotations mix two columns of every meaningful row; column 3 is never touched.
void Matrix::RotateXSinCos(float s, float c)
{
    if (kind == kIdentity) {
        SetLinearRows(1.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, -s, c);
        kind = kLinear;
        return;
    }
    // Above kLinear, row 3 turns with the rest, so a post-rotation swings the translation about
    // the origin. In a linear matrix that row may be stale and is left out.
    int rows = kind > kLinear ? 4 : 3;
    for (int r = 0; r < rows; ++r) {
        float y = m[r][1], z = m[r][2];
        m[r][1] = c * y - s * z;
        m[r][2] = s * y + c * z;
    }
}

void Matrix::RotateYSinCos(float s, float c)
{
    if (kind == kIdentity) {
        SetLinearRows(c, 0.0f, -s, 0.0f, 1.0f, 0.0f, s, 0.0f, c);
        kind = kLinear;
        return;
    }
    int rows = kind > kLinear ? 4 : 3;
    for (int r = 0; r < rows; ++r) {
        float x = m[r][0], z = m[r][2];
        m[r][0] = c * x + s * z;
        m[r][2] = c * z - s * x;
    }
}

void Matrix::RotateZSinCos(float s, float c)
{
    if (kind == kIdentity) {
        SetLinearRows(c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f);
        kind = kLinear;
        return;
    }
    int rows = kind > kLinear ? 4 : 3;
    for (int r = 0; r < rows; ++r) {
        float x = m[r][0], y = m[r][1];
        m[r][0] = c * x - s * y;
        m[r][1] = s * x + c * y;
    }
}

namespace {

// Pre-rotations mix two rows of R: a' = c*a + s*b and b' = c*b - s*a. Column 3 takes part only when it is
// meaningful; the translation row never does.
void MixRows(Matrix& matrix, int a, int b, float s, float c)
{
    int columns = matrix.kind == Matrix::kFull ? 4 : 3;
    for (int col = 0; col < columns; ++col) {
        float va = matrix.m[a][col], vb = matrix.m[b][col];
        matrix.m[a][col] = c * va + s * vb;
        matrix.m[b][col] = c * vb - s * va;
    }
}

}  // namespace

// With an identity on the other side the order of the factors makes no difference, so the
// post-rotation's shortcut serves here as well.
void Matrix::PreRotateXSinCos(float s, float c)
{
    if (kind == kIdentity)
        RotateXSinCos(s, c);
    else
        MixRows(*this, 1, 2, s, c);
}

// The rows are passed as 2, 0 and not 0, 2: MixRows adds s times its second row to its first, and
// swapping them would reverse the turn.
void Matrix::PreRotateYSinCos(float s, float c)
{
    if (kind == kIdentity)
        RotateYSinCos(s, c);
    else
        MixRows(*this, 2, 0, s, c);
}

void Matrix::PreRotateZSinCos(float s, float c)
{
    if (kind == kIdentity)
        RotateZSinCos(s, c);
    else
        MixRows(*this, 0, 1, s, c);
}

void Matrix::SetTranslation(const Vec3& t)
{
    // Raising the kind exposes the 3x3 part, so an identity has to get its rows written before it
    // becomes affine.
    if (kind == kIdentity)
        SetLinearRows(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    if (kind <= kLinear)
        kind = kAffine;
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

void Matrix::PostTranslate(float x, float y, float z)
{
    if (kind == kFull) {
        // Multiplying by a translation on the right adds each row's column 3 times the offset.
        // Below kFull that column is 0, 0, 0, 1, which is why the affine case changes row 3 alone.
        for (auto& row : m) {
            row[0] += x * row[3];
            row[1] += y * row[3];
            row[2] += z * row[3];
        }
        return;
    }
    if (kind == kAffine) {
        m[3][0] += x;
        m[3][1] += y;
        m[3][2] += z;
        return;
    }
    SetTranslation({x, y, z});
}

void Matrix::PreTranslate(float x, float y, float z)
{
    if (kind == kIdentity) {
        SetTranslation({x, y, z});
        return;
    }
    // The offset acts before this matrix, so it is turned by the 3x3 part and then added to the
    // translation. If the matrix turns x onto y, an offset of (1, 0, 0) moves the result by (0, 1,
    // 0).
    Vec3 t = Rotated({x, y, z});
    if (kind == kLinear) {
        kind = kAffine;
    } else {
        t += Vec3{m[3][0], m[3][1], m[3][2]};
        if (kind == kFull)
            m[3][3] += x * m[0][3] + y * m[1][3] + z * m[2][3];
    }
    m[3][0] = t.x;
    m[3][1] = t.y;
    m[3][2] = t.z;
}

// Replaces the three diagonal entries and keeps the others, so it yields a pure scale only when
// the off-diagonal entries are already 0. The zeros in row 3 are needed because the kind rises to
// affine.
void Matrix::SetDiagonal(float sx, float sy, float sz)
{
    if (kind == kIdentity)
        SetLinearRows(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    if (kind <= kLinear) {
        m[3][0] = m[3][1] = m[3][2] = 0.0f;
        kind = kAffine;
    }
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = sz;
}

// Scales whole columns, so the translation is scaled with them: (1, 2, 3) under a scale of 2
// becomes (2, 4, 6). PreScale works on rows 0 to 2 and leaves it at (1, 2, 3).
void Matrix::PostScale(float sx, float sy, float sz)
{
    if (kind == kIdentity) {
        SetLinearRows(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, sz);
        kind = kLinear;
        return;
    }
    int rows = kind > kLinear ? 4 : 3;
    for (int r = 0; r < rows; ++r) {
        m[r][0] *= sx;
        m[r][1] *= sy;
        m[r][2] *= sz;
    }
}

void Matrix::PreScale(float sx, float sy, float sz)
{
    if (kind == kIdentity) {
        PostScale(sx, sy, sz);
        return;
    }
    // S * M scales whole rows, so a full matrix's column 3 is scaled with them.
    int columns = kind == kFull ? 4 : 3;
    float scales[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < columns; ++c)
            m[r][c] *= scales[r];
}

void Matrix::RotateVectors(const Vec3* in, Vec3* out, int count) const
{
    for (int i = 0; i < count; ++i)
        RotateVector(in[i], &out[i]);
}

// Gives x, y and z only: for a full matrix, column 3 is not applied and nothing is divided by w.
// TransformPoint with a Vec4 result supplies that w.
void Matrix::TransformPoints(const Vec3* in, Vec3* out, int count) const
{
    if (kind == kIdentity) {
        for (int i = 0; i < count; ++i)
            out[i] = in[i];
        return;
    }
    // The entries are copied out first: out may be in, and stores through it must not make the loop read
    // them again. With them in registers the compiler can also work several points at once.
    const float m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const float m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const float m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    if (kind == kLinear) {
        for (int i = 0; i < count; ++i) {
            // All three coordinates are read before the store, so in and out may be the same
            // array.
            const float x = in[i].x, y = in[i].y, z = in[i].z;
            out[i].Set(x * m00 + y * m10 + z * m20, x * m01 + y * m11 + z * m21, x * m02 + y * m12 + z * m22);
        }
        return;
    }
    const float tx = m[3][0], ty = m[3][1], tz = m[3][2];
    for (int i = 0; i < count; ++i) {
        const float x = in[i].x, y = in[i].y, z = in[i].z;
        out[i].Set(x * m00 + y * m10 + z * m20 + tx, x * m01 + y * m11 + z * m21 + ty,
                   x * m02 + y * m12 + z * m22 + tz);
    }
}

void Matrix::TransformPoint(Vec4* out, const Vec3& p) const
{
    if (kind == kIdentity) {
        out->Set(p.x, p.y, p.z, 1.0f);
        return;
    }
    Vec3 r = Rotated(p);
    if (kind > kLinear)
        r += Vec3{m[3][0], m[3][1], m[3][2]};
    // Below kFull column 3 is implied and a point's w is 1, so w needs no computing there.
    float w = kind == kFull ? p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3] : 1.0f;
    out->Set(r.x, r.y, r.z, w);
}

void Matrix::TransformVec4(Vec4* out, const Vec4& v) const
{
    if (kind == kIdentity) {
        *out = v;
        return;
    }
    Vec3 r = Rotated({v.x, v.y, v.z});
    // The translation counts w times, so a vector with w = 0 is turned but not moved.
    if (kind > kLinear)
        r += Vec3{v.w * m[3][0], v.w * m[3][1], v.w * m[3][2]};
    float w = kind == kFull ? v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3] : v.w;
    out->Set(r.x, r.y, r.z, w);
}

}  // namespace vyk
