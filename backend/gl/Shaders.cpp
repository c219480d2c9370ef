// GLSL 3.30 sources of the renderer and the program wrapper.
#include "backend/gl/Shaders.h"

#include <vector>

namespace tv::gl {

// Deleting the program needs the GL context that made it, or one sharing with it, to be current,
// so the object has to go before its context does.
Program::~Program() {
    if (id_) glDeleteProgram(id_);
}

namespace {
// Gives back a shader name that the caller must delete, or 0 with the driver's log in error. On
// success error is left as it was, so the caller judges by the return value and not by the text.
GLuint compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The reported length counts the terminating null and is 0 when the driver has no log. The
        // buffer therefore gets at least one zeroed byte: for len 0 it holds a single null, and
        // log.data() still reads as an empty string below.
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetShaderInfoLog(s, len, nullptr, log.data());
        // Any type other than the vertex one is labelled as a fragment shader, which fits the two
        // types build() passes. A third stage would need its own label here.
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        // A shader that failed to compile still occupies a name, and the caller gets only 0, so it
        // has to be deleted here.
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

// Compiles both stages behind one common head, links them and keeps the program in id_. A failure
// in either stage or in the link returns false with error_ set to the program's name and the
// driver's log, and id_ and locs_ are not touched until the link has succeeded. The defines pick
// the variant, so one pair of sources can be built several times into different programs.
bool Program::build(const char* name, const char* vertex, const char* fragment, const std::string& defines) {
    // Cleared first so that a message from an earlier failed build does not outlive a successful
    // one.
    error_.clear();
    std::string err;
#if TV_GLES
    // The version directive must come before everything else in the source, so the defines are put
    // after it and the shader texts carry no version of their own. OpenGL ES gives fragment
    // shaders no default precision for floats, nor either stage one for shadow samplers, so
    // without these lines such declarations would not compile.
    const std::string head = "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                             "precision highp sampler2D;\nprecision highp sampler2DShadow;\n" +
                             defines;
#else
    // The shader text is appended directly to the defines, so each define has to end with a
    // newline, the last one too. With "#define SHADOWS 2" and no newline, the fragment shader's
    // first line "in vec3 vWorldPos;" would become part of the macro and the input would be
    // undeclared.
    const std::string head = "#version 330 core\n" + defines;
#endif
    // The joined string is a temporary that lives until this statement ends. That is long enough,
    // because glShaderSource copies the text.
    GLuint vs = compile(GL_VERTEX_SHADER, (head + vertex).c_str(), err);
    // The fragment stage is skipped when the vertex stage failed, so err holds the message of the
    // first failure and is not overwritten by a second.
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, (head + fragment).c_str(), err) : 0;
    if (!vs || !fs) {
        // Only the vertex shader can be left over here: either it failed and nothing exists, or
        // the fragment shader failed and compile() has already deleted that one.
        if (vs) glDeleteShader(vs);
        error_ = std::string(name) + ": " + err;
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Bindings take effect at the link, so they have to be made before it. The numbers match the
    // attributes gpuMesh() sets up in its 12-float vertices: position at float 0, normal at 3, uv
    // at 6 and colour at 8. The sources' layout qualifiers say the same and would win if they
    // differed, so a change has to be made in all these places. Names a shader does not declare,
    // such as aNormal in depthVertex, are ignored.
    glBindAttribLocation(p, 0, "aPosition");
    glBindAttribLocation(p, 1, "aNormal");
    glBindAttribLocation(p, 2, "aUV");
    glBindAttribLocation(p, 3, "aColor");
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here and go with the program. Doing it before
    // the link status is checked covers the success and the failure path at once.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        // Same handling as for a shader's log: at least one null byte, so an empty log gives a
        // valid empty string.
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1), '\0');
        glGetProgramInfoLog(p, len, nullptr, log.data());
        error_ = std::string(name) + ": link: " + log.data();
        glDeleteProgram(p);
        return false;
    }
    id_ = p;
    // Uniform locations belong to one linked program. A number cached from an earlier build could
    // address a different uniform in this one.
    locs_.clear();
    return true;
}

// Asks the driver once per name and answers from locs_ afterwards, so it can be called for every
// draw. A missing uniform is cached too, as -1, which glUniform calls ignore silently. Variants
// rely on that: with TEXTURED 0 the mesh shader never samples uTexture, and setting it does no
// harm. Call it only after build() has succeeded, or the -1 answers stay cached until the next
// build.
GLint Program::loc(const char* name) {
    auto it = locs_.find(name);
    if (it != locs_.end()) return it->second;
    GLint l = glGetUniformLocation(id_, name);
    locs_.emplace(name, l);
    return l;
}

namespace shaders {

// vNormal is passed on unnormalised because a zero length means "no normal": gpuMesh() uploads
// zeros for meshes without normals, and the fragment shader then falls back on the triangle's own.
// Normalising a zero vector is undefined, hence the test before n is computed. Only the shadow
// lookup point is moved along the normal, which keeps a surface from shadowing itself, while
// gl_Position uses the unmoved point. vObjectPos stays in mesh space so that wood grain moves with
// the object.
const char* const meshVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat4 uLightViewProj;
uniform float uShadowNormalOffset;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec3 vObjectPos;
out vec4 vLightPos;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorldPos = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUV = aUV;
    vColor = aColor;
    vObjectPos = aPosition;
    vec3 n = length(vNormal) > 0.0 ? normalize(vNormal) : vec3(0.0);
    vLightPos = uLightViewProj * vec4(world.xyz + n * uShadowNormalOffset, 1.0);
    gl_Position = uViewProj * world;
}
)";

// Every macro tested in an #if must come from build()'s defines, since GLSL does not take an
// undefined name as 0. LIGHTS must not exceed MAX_LIGHTS, the size of the arrays. Points outside
// the shadow map count as lit. A point light fades to zero at its range: at half of it, atten is
// 0.5 * 0.5 = 0.25. The shoulder leaves values up to 0.8 alone and maps 1.0 to 0.8 + 0.2 * (1 -
// exp(-1)), about 0.93. It is repeated in compositeFragment, and both must agree for the two
// drawing paths to match.
const char* const meshFragment = R"(in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec3 vObjectPos;
in vec4 vLightPos;
out vec4 fragColor;

// SHADING (one of the kinds below) and SHADOWS (0 none, 1 hard, 2 soft) are defined per program, so each
// variant carries only its own work (software renderers run every branch of a shader).
#define FLAT 0
#define METAL 1
#define WOOD 2
#define GLOW 3
#define UNLIT 4
#define GEM 5
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform bool uHasNormals;
uniform float uObjectScale;   // 1 / the mesh's size, for the wood grain

uniform vec3 uCameraPos;
uniform bool uOrtho;
uniform vec3 uViewForward;    // the camera's viewing direction (orthographic views)

// LIGHTS (0..4), TEXTURED (0, 1) and ORIENT (0, 1) are defined per program too: a loop of known length
// unrolls to fixed array indices, an untextured surface samples nothing, and only meshes that may be seen
// from behind (open, or without normals) turn their normals toward the viewer.
const int MAX_LIGHTS = 4;
uniform int uLightType[MAX_LIGHTS];      // 0 directional, 1 point
uniform vec3 uLightDir[MAX_LIGHTS];      // direction the light travels (directional)
uniform vec3 uLightPos[MAX_LIGHTS];
uniform vec3 uLightColor[MAX_LIGHTS];    // colour x intensity
uniform float uLightRange[MAX_LIGHTS];
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uEnvScale;

uniform int uShadowLight;                // index into the lights, -1 none
uniform float uUnlitShadow;              // how much a full shadow darkens an unlit surface
uniform bool uReceiveShadows;
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;

// The HDR frame's tone mapping (see compositeFragment), for meshes drawn straight to an 8-bit target:
// TONEMAP 1 always, 2 where uToneMap says so (one program for both), 0 never.
#if TONEMAP == 2
uniform bool uToneMap;
#endif
#if ALL_INPUTS
uniform bool uReadAllInputs;
#endif
vec3 shoulder(vec3 x) {
    const float k = 0.8;
    vec3 over = max(x - k, 0.0);
    return min(x, vec3(k)) + (1.0 - k) * (1.0 - exp(-over / (1.0 - k)));
}

float hash(vec3 p) {
    p = fract(p * 0.3183099 + vec3(0.1, 0.2, 0.3));
    p *= 17.0;
    return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}
float noise(vec3 x) {
    vec3 i = floor(x);
    vec3 f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(mix(hash(i + vec3(0, 0, 0)), hash(i + vec3(1, 0, 0)), f.x),
                   mix(hash(i + vec3(0, 1, 0)), hash(i + vec3(1, 1, 0)), f.x), f.y),
               mix(mix(hash(i + vec3(0, 0, 1)), hash(i + vec3(1, 0, 1)), f.x),
                   mix(hash(i + vec3(0, 1, 1)), hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

// A studio-like environment: warm floor, bright horizon band, cool sky and a soft key light.
vec3 environment(vec3 d) {
    float y = d.y;
    vec3 sky = mix(vec3(0.62, 0.68, 0.78), vec3(0.25, 0.32, 0.48), clamp(y, 0.0, 1.0));
    vec3 ground = mix(vec3(0.36, 0.33, 0.30), vec3(0.07, 0.07, 0.08), clamp(-y * 2.0, 0.0, 1.0));
    vec3 c = y > 0.0 ? sky : ground;
    c += vec3(0.9) * pow(1.0 - abs(y), 14.0);
    c += vec3(1.6) * pow(max(dot(d, normalize(vec3(-0.45, 0.65, 0.6))), 0.0), 28.0);
    c += vec3(0.6) * pow(max(dot(d, normalize(vec3(0.7, 0.2, 0.7))), 0.0), 60.0);
    return c * uEnvScale;
}

float shadowFactor() {
#if SHADOWS == 0
    return 1.0;
#else
    if (uShadowLight < 0 || !uReceiveShadows) return 1.0;
    vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
    if (p.z >= 1.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0) return 1.0;
    float ref = p.z - 0.0015;
#if SHADOWS == 1
    return texture(uShadowMap, vec3(p.xy, ref));
#else
    float sum = 0.0;
    for (int x = -2; x <= 2; ++x)
        for (int y = -2; y <= 2; ++y)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 1.2, ref));
    return sum / 25.0;
#endif
#endif
}

vec3 woodColor(vec3 base) {
    vec3 p = vObjectPos * uObjectScale * 7.0;
    float warp = noise(p * 1.7) * 1.4 + noise(p * 5.0) * 0.35;
    float rings = fract(length(p.xy + vec2(3.1, -5.7)) * 1.6 + warp);
    float band = smoothstep(0.0, 0.22, rings) * (1.0 - smoothstep(0.55, 1.0, rings));
    float streak = noise(vec3(p.x * 0.6, p.y * 22.0, p.z * 0.6));
    float k = 0.62 + 0.38 * band + (streak - 0.5) * 0.12;
    return base * k;
}

void main() {
    vec3 base = uColor.rgb * vColor.rgb;
    float alpha = uColor.a * vColor.a;
#if TEXTURED
    vec4 t = texture(uTexture, vUV);
    base *= t.rgb;
    alpha *= t.a;
#endif
#if SHADING == UNLIT
    // Unlit surfaces keep their colour but still catch shadows (a backdrop shows the shadow cast on it), as
    // dark as the shadow-casting light is strong.
    fragColor = vec4(base * (1.0 - uUnlitShadow * (1.0 - shadowFactor())) + uEmission, alpha);
#if TONEMAP == 1
    fragColor.rgb = shoulder(fragColor.rgb);
#elif TONEMAP == 2
    if (uToneMap) fragColor.rgb = shoulder(fragColor.rgb);
#endif
#else
    vec3 V = uOrtho ? -uViewForward : normalize(uCameraPos - vWorldPos);
#if SHADING == GEM || ORIENT
    // The triangle's own normal, toward the viewer.
    vec3 Ng = cross(dFdx(vWorldPos), dFdy(vWorldPos));
    Ng = length(Ng) > 0.0 ? normalize(Ng) : V;
    if (dot(Ng, V) < 0.0) Ng = -Ng;
#endif
#if SHADING == GEM
    vec3 N = Ng; // facets catch the light one by one
#elif ORIENT
    vec3 N = uHasNormals && length(vNormal) > 0.0 ? normalize(vNormal) : Ng;
    if (dot(N, Ng) < 0.0) N = -N; // seen from behind: light the side that faces us
#else
    vec3 N = normalize(vNormal); // a closed mesh seen from outside: its normals face us
#endif
    float NdotV = clamp(dot(N, V), 0.0, 1.0);

#if SHADING == METAL
    const float power = 90.0;
#elif SHADING == GEM
    const float power = 220.0;
#elif SHADING == WOOD
    const float power = 18.0;
#else
    const float power = 40.0;
#endif
    vec3 diffuse = vec3(0.0), specular = vec3(0.0);
    float shadow = shadowFactor();
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 L;
        float atten = 1.0;
        if (uLightType[i] == 0) {
            L = -uLightDir[i];
        } else {
            vec3 d = uLightPos[i] - vWorldPos;
            float dist = length(d);
            L = dist > 0.0 ? d / dist : N;
            float f = clamp(1.0 - dist / max(uLightRange[i], 0.0001), 0.0, 1.0);
            atten = f * f;
        }
        vec3 radiance = uLightColor[i] * atten * (i == uShadowLight ? shadow : 1.0);
        float NdotL = max(dot(N, L), 0.0);
        diffuse += radiance * NdotL;
        vec3 H = normalize(L + V);
        // Schlick's stand-in for pow(x, power): the same highlight for a division instead of exp and log.
        float x = max(dot(N, H), 0.0);
        specular += radiance * (x / (power - (power - 1.0) * x)) * (NdotL > 0.0 ? 1.0 : 0.0);
    }
    vec3 ambient = mix(uAmbientGround, uAmbientSky, N.y * 0.5 + 0.5);

#if SHADING == METAL
    vec3 R = reflect(-V, N);
    float fresnel = pow(1.0 - NdotV, 5.0);
    vec3 F = mix(base, vec3(1.0), fresnel);
    vec3 c = base * (ambient * 0.3 + diffuse * 0.3) + environment(R) * F * 0.7 +
             specular * mix(base, vec3(1.0), 0.35) * 1.6;
#elif SHADING == WOOD
    vec3 c = woodColor(base) * (ambient + diffuse) + specular * 0.05;
#elif SHADING == GLOW
    vec3 c = base * (0.8 + 0.2 * NdotV) + base * diffuse * 0.2;
#elif SHADING == GEM
    vec3 R = reflect(-V, N);
    float fresnel = pow(1.0 - NdotV, 3.0);
    float facet = hash(floor(N * 7.0 + 0.5));
    vec3 inner = base * (0.45 + 0.55 * facet);
    vec3 c = inner * (ambient + diffuse * 0.7) + environment(R) * mix(base, vec3(1.0), 0.5) * (0.35 + fresnel) +
             specular * 2.5;
#else
    vec3 c = base * (ambient + diffuse) + specular * 0.12;
#endif
    fragColor = vec4(c + uEmission, alpha);
#if TONEMAP == 1
    fragColor.rgb = shoulder(fragColor.rgb);
#elif TONEMAP == 2
    if (uToneMap) fragColor.rgb = shoulder(fragColor.rgb);
#endif
#endif
#if ALL_INPUTS
    // The variants drawn with a shadow map (the backdrop, the lit kinds) read the same inputs, whole: a
    // software renderer builds a triangle-setup function for each layout of a fragment shader's inputs, and
    // this way one serves them all (wood's grain adds its own). The branch is never taken (uReadAllInputs is
    // never set), so the colour stays as shaded above.
    if (uReadAllInputs) fragColor += vec4(vWorldPos + vNormal, vUV.x + vUV.y) + vColor + vLightPos;
#endif
}
)";

// Uses the same uLightViewProj * uModel product as meshVertex, so the stored depths can be
// compared with vLightPos; the two must change together. The normal offset is left out here, as it
// applies to the lookup and not to the caster. Only location 0 is read, so a mesh's ordinary
// vertex array serves unchanged.
const char* const depthVertex = R"(layout(location = 0) in vec3 aPosition;
uniform mat4 uLightViewProj;
uniform mat4 uModel;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPosition, 1.0); }
)";

// Depth is written without any help from the shader, and a depth-format Target has no colour
// buffer to write to, so there is no output.
const char* const depthFragment = R"(void main() {}
)";

// There is no model matrix: vertices must already be in the space uViewProj expects. Locations 2
// and 3 match the mesh layout, with 1 left unused.
const char* const uiVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Every canvas graphic is a tinted texture: images, glyphs (their atlas reads as white with coverage for
// alpha) and particles (a soft dot texture).
const char* const uiFragment = R"(
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUV) * vColor;
}
)";

// Draws one triangle from gl_VertexID alone, with no attributes: corners (-1, -1), (3, -1) and
// (-1, 3), with uv (0, 0), (2, 0) and (0, 2). Clipped to the screen, it covers every pixel once
// with uv from 0 to 1 and has no diagonal seam. It needs a draw of exactly three vertices starting
// at 0.
const char* const fullscreenVertex = R"(out vec2 vUV;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUV = p * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const brightFragment = R"(in vec2 vUV;
uniform sampler2D uSource;
uniform vec2 uTexel;
uniform float uThreshold;
out vec4 fragColor;
// What of a colour is brighter than the threshold, with a soft knee.
vec3 bright(vec3 c) {
    float l = max(c.r, max(c.g, c.b));
    const float knee = 0.25;
    float soft = clamp(l - uThreshold + knee, 0.0, 2.0 * knee);
    soft = soft * soft / (4.0 * knee + 1e-4);
    return c * (max(soft, l - uThreshold) / max(l, 1e-4));
}
void main() {
    // Each pixel covers 4 x 4 source pixels: four bilinear taps each average a 2 x 2 block, taken
    // through the threshold one by one so that a light a few pixels wide still shines through.
    vec3 c = bright(texture(uSource, vUV + uTexel * vec2(-1.0, -1.0)).rgb);
    c += bright(texture(uSource, vUV + uTexel * vec2(1.0, -1.0)).rgb);
    c += bright(texture(uSource, vUV + uTexel * vec2(-1.0, 1.0)).rgb);
    c += bright(texture(uSource, vUV + uTexel * vec2(1.0, 1.0)).rgb);
    // Stored at a quarter so that glow up to four times white fits a normalised target.
    fragColor = vec4(c * (0.25 / 4.0), 1.0);
}
)";

// The weights multiply to 0.25 in the centre, 0.125 at the sides and 0.0625 in the corners, and
// 0.25 + 4 * 0.125 + 4 * 0.0625 = 1. Brightness is thus kept however many passes follow one
// another, and the quarter scale from brightFragment reaches the composite unchanged.
const char* const blurFragment = R"(in vec2 vUV;
uniform sampler2D uSource;
uniform vec2 uStep;
out vec4 fragColor;
void main() {
    // Blurred both ways in one pass while halving the size: a 3 x 3 binomial of bilinear taps, each the
    // average of 2 x 2 source pixels, uStep apart.
    const float weights[3] = float[3](0.25, 0.5, 0.25);
    vec3 c = vec3(0.0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            c += texture(uSource, vUV + uStep * vec2(float(x - 1), float(y - 1))).rgb * (weights[x] * weights[y]);
    fragColor = vec4(c, 1.0);
}
)";

// Tone mapping keeps colours up to the shoulder as they are and rolls brighter ones off toward white.
const char* const compositeFragment = R"(in vec2 vUV;
uniform sampler2D uSource;
uniform sampler2D uBloom;
uniform float uBloomStrength;
uniform bool uToneMap;
out vec4 fragColor;
vec3 shoulder(vec3 x) {
    const float k = 0.8;
    vec3 over = max(x - k, 0.0);
    return min(x, vec3(k)) + (1.0 - k) * (1.0 - exp(-over / (1.0 - k)));
}
void main() {
    // One texel per pixel, unfiltered: the source has the frame's size, and filtering float texels is slow
    // in software renderers.
    vec4 s = texelFetch(uSource, ivec2(gl_FragCoord.xy), 0);
    vec3 c = s.rgb;
    float a = s.a;
    if (uToneMap) {
        vec3 b = texture(uBloom, vUV).rgb * (4.0 * uBloomStrength);
        c = shoulder(c + b);
        a = clamp(max(a, max(b.r, max(b.g, b.b))), 0.0, 1.0);
    }
    fragColor = vec4(c, a);
}
)";

} // namespace shaders
} // namespace tv::gl
