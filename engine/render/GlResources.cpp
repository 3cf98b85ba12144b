/*
 * Creates, fills and deletes the GL objects behind the owner classes and turns shader source into
 * linked programs. Each Create drops the name already held before generating a new one, so a
 * second call replaces the object. Buffer uploads and texture creation bind their own object and
 * leave it bound, while vertex attributes and framebuffer attachments act on whatever the caller
 * bound before.
 */
#include "engine/render/GlResources.h"

#include <cstdio>

namespace kw::gl {

namespace detail {
// Wrappers are needed because a template argument must be a compile-time address, while epoxy's gl
// names are pointers filled in at run time.
void DeleteProgram(GLuint id) { glDeleteProgram(id); }
void DeleteBuffer(GLuint id) { glDeleteBuffers(1, &id); }
void DeleteVertexArray(GLuint id) { glDeleteVertexArrays(1, &id); }
void DeleteTexture(GLuint id) { glDeleteTextures(1, &id); }
void DeleteFramebuffer(GLuint id) { glDeleteFramebuffers(1, &id); }
void DeleteRenderbuffer(GLuint id) { glDeleteRenderbuffers(1, &id); }
}  // namespace detail

namespace {

std::string InfoLog(GLuint id, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length: a log of "bad\n" reports 5, and the trimming
    // below leaves "bad".
    std::string log(size_t(length > 0 ? length : 0), '\0');
    if (length > 0) {
        if (program)
            glGetProgramInfoLog(id, length, nullptr, log.data());
        else
            glGetShaderInfoLog(id, length, nullptr, log.data());
    }
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log.empty() ? "(no message)" : log;
}

// Returns a shader the caller must delete, or 0 with error filled in; GL never hands out 0 as a
// shader name.
GLuint Compile(GLenum stage, const char* source, const std::string& name, std::string& error) {
    GLuint shader = glCreateShader(stage);
    // GL joins the strings in order, and #version has to come before any declaration, so the
    // header goes first.
    const char* parts[2] = {ShaderHeader(), source};
    glShaderSource(shader, 2, parts, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "shader '" + name + "' (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                ") does not compile: " + InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

const char* ShaderHeader() {
    // ES contexts need default precisions; desktop 3.30 core has them built in.
    return epoxy_is_desktop_gl() ? "#version 330 core\n"
                                 : "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                                   "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
}

// Resets first and sets id_ only after a successful link, so a failed rebuild also loses the
// earlier program; name_ changes either way.
bool Program::Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error) {
    Reset();
    name_ = name;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (!vs) return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);  // flagged; freed with the program
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "shader '" + name + "' does not link: " + InfoLog(program, true);
        // Frees both shaders too, as they were flagged above and live only while attached.
        glDeleteProgram(program);
        return false;
    }
    id_ = program;
    return true;
}

void Buffer::Create() {
    Reset();
    glGenBuffers(1, &id_);
    // The new name has no storage yet, so the next non-empty Upload must take the glBufferData
    // path.
    capacity_ = 0;
}

// Uploads of 100, 60 and 200 bytes allocate, overwrite in place and allocate again, leaving
// capacity_ at 200. The usage hint counts only when storage is allocated, and 0 bytes just binds.
void Buffer::Upload(GLenum target, size_t bytes, const void* data, GLenum usage) {
    glBindBuffer(target, id_);
    if (bytes > capacity_) {
        glBufferData(target, GLsizeiptr(bytes), data, usage);
        capacity_ = bytes;
        ++allocations_;
    } else if (bytes > 0) {
        glBufferSubData(target, 0, GLsizeiptr(bytes), data);
    }
}

void VertexArray::Create() {
    Reset();
    glGenVertexArrays(1, &id_);
}

void VertexArray::Attribute(GLuint index, int components, GLsizei stride, size_t offset, GLuint divisor, GLenum type,
                            bool normalized) {
    glEnableVertexAttribArray(index);
    // With a buffer bound, GL reads the pointer as a byte offset. If normalized is set, an
    // unsigned byte of 255 reaches the shader as 1.0 instead of 255.0.
    glVertexAttribPointer(index, components, type, normalized ? GL_TRUE : GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, divisor);
}

void Texture::Create(int width, int height, const Format& format, const void* pixels) {
    Reset();
    glGenTextures(1, &id_);
    width_ = width;
    height_ = height;
    glBindTexture(GL_TEXTURE_2D, id_);
    // Rows are tightly packed: a one-channel image 5 wide has 5-byte rows, which the default
    // alignment of 4 would step through as 8.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, format.internalFormat, width, height, 0, format.format, format.type, pixels);
    // Only level 0 exists, so a mipmapping filter, GL's default here, would leave the texture
    // incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, format.filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, format.filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, format.wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, format.wrap);
}

void Renderbuffer::Create(int width, int height, GLenum internalFormat) {
    Reset();
    glGenRenderbuffers(1, &id_);
    glBindRenderbuffer(GL_RENDERBUFFER, id_);
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
}

void Framebuffer::Create() {
    Reset();
    glGenFramebuffers(1, &id_);
}

void Framebuffer::AttachTexture(GLenum attachment, const Texture& texture) {
    glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.id(), 0);
}

void Framebuffer::AttachRenderbuffer(GLenum attachment, const Renderbuffer& renderbuffer) {
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer.id());
}

bool Framebuffer::Complete(const std::string& name, std::string& error) {
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    error = "framebuffer '" + name + "' is incomplete (status 0x" + [status] {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(status));
        return std::string(buf);
    }() + ")";
    return false;
}

}  // namespace kw::gl
