#pragma once
// Small owners of OpenGL objects, shared by every drawing part of the renderer (meshes, particles,
// shadows, canvases). Each owns one GL name, deletes it on destruction and can only be moved.
// All of them need a current GL context when they are created, changed or destroyed.
//
// Shaders are written once in the common subset of GLSL 3.30 core and GLSL ES 3.00: the program
// builder puts the right "#version" line (and, for ES, default precisions) in front of the source,
// so a shader body starts with its declarations.
#include <epoxy/gl.h>

#include <cstddef>
#include <string>
#include <utility>

namespace kw::gl {

// A GL name with a deleter; the base of the owners below.
template <void (*Delete)(GLuint)>
class Name {
public:
    Name() = default;
    ~Name() { Reset(); }
    Name(Name&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
    Name& operator=(Name&& o) noexcept {
        if (this != &o) {
            Reset();
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    Name(const Name&) = delete;
    Name& operator=(const Name&) = delete;

    GLuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void Reset() {
        if (id_) Delete(id_);
        id_ = 0;
    }

protected:
    GLuint id_ = 0;
};

namespace detail {
void DeleteProgram(GLuint id);
void DeleteBuffer(GLuint id);
void DeleteVertexArray(GLuint id);
void DeleteTexture(GLuint id);
void DeleteFramebuffer(GLuint id);
void DeleteRenderbuffer(GLuint id);
}  // namespace detail

// A linked vertex + fragment program.
class Program : public Name<detail::DeleteProgram> {
public:
    // Compiles and links; false with the compiler's or linker's text, naming the program and the
    // stage ("shader 'mesh' (fragment): 0:12: error ..."). The program is left empty on failure.
    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error);

    // The location of a uniform; -1 when the program has none of that name (GL ignores -1).
    GLint Uniform(const char* uniformName) const { return glGetUniformLocation(id_, uniformName); }
    void Use() const { glUseProgram(id_); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// The "#version" header put in front of every shader source for the current context.
const char* ShaderHeader();

// A buffer object. Upload keeps the storage when the size is unchanged (glBufferSubData), so a
// buffer rewritten every frame is never reallocated.
class Buffer : public Name<detail::DeleteBuffer> {
public:
    void Create();
    // Binds to target and writes bytes at the start; reallocates only when bytes exceeds the
    // capacity (growing to bytes), so the storage never shrinks.
    void Upload(GLenum target, size_t bytes, const void* data, GLenum usage = GL_DYNAMIC_DRAW);
    size_t capacity() const { return capacity_; }
    // Reallocations so far (a test and bench hook: steady frames must not add any).
    size_t allocations() const { return allocations_; }

private:
    size_t capacity_ = 0;
    size_t allocations_ = 0;
};

class VertexArray : public Name<detail::DeleteVertexArray> {
public:
    void Create();
    void Bind() const { glBindVertexArray(id_); }
    // Float attribute `index` from the buffer bound to GL_ARRAY_BUFFER; divisor 1 for per-instance.
    static void Attribute(GLuint index, int components, GLsizei stride, size_t offset, GLuint divisor = 0,
                          GLenum type = GL_FLOAT, bool normalized = false);
};

// A 2D texture.
class Texture : public Name<detail::DeleteTexture> {
public:
    struct Format {
        GLint internalFormat = GL_RGBA8;
        GLenum format = GL_RGBA;
        GLenum type = GL_UNSIGNED_BYTE;
        GLint filter = GL_LINEAR;
        GLint wrap = GL_CLAMP_TO_EDGE;
    };
    // Allocates width x height texels (pixels may be null) and sets filtering and wrapping.
    void Create(int width, int height, const Format& format, const void* pixels = nullptr);
    void Bind(GLuint unit) const {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, id_);
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
};

class Renderbuffer : public Name<detail::DeleteRenderbuffer> {
public:
    void Create(int width, int height, GLenum internalFormat);
};

class Framebuffer : public Name<detail::DeleteFramebuffer> {
public:
    void Create();
    void Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, id_); }
    // Attachments go to the bound framebuffer; bind first.
    static void AttachTexture(GLenum attachment, const Texture& texture);
    static void AttachRenderbuffer(GLenum attachment, const Renderbuffer& renderbuffer);
    // True when the bound framebuffer is complete; otherwise false with the status in error.
    static bool Complete(const std::string& name, std::string& error);
};

}  // namespace kw::gl
