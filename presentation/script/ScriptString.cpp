/*
 * Binds std::string to the script type "string" and supplies the factories that own the engine's
 * string literals. RegisterScriptString drives it: the type comes first, then the factory, the
 * behaviours, the members and the number overloads, and the first negative code ends the sequence.
 * A literal lives as a counted key in a factory's map, and the engine holds the address of that
 * key until it releases it. The number members take their text from ScriptNumberText, so assigning
 * and joining a value spell it alike. Resize and CharAt report failure as a script exception on
 * the active context.
 */
#include "presentation/script/ScriptString.h"

#include "engine/file/TextConversion.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

// String constants are shared: one entry per distinct text, counted per engine use.
class CScriptStringFactory final : public asIStringFactory {
public:
    explicit CScriptStringFactory(bool fromUtf8) : m_fromUtf8(fromUtf8) {}

    // Returns the address of the map key holding the text, which stays valid until
    // ReleaseStringConstant has been called as often as this was for that text. Null data counts
    // as the empty text.
    const void* GetStringConstant(const char* data, asUINT length) override {
        // The engine passes escaped zero bytes in the length; the literal ends at the first.
        std::string text(data != nullptr ? data : "", data != nullptr ? strnlen(data, length) : 0);
        // The compiler hands a constant's own bytes back for a second one (it reads a literal
        // twice); those are converted already.
        if (m_fromUtf8 && m_constants.find(text) == m_constants.end()) {
            // The lookup above uses the unconverted bytes, so text already stored as a key skips
            // this step; converting it a second time would garble it and create a second entry.
            text = ConvertUtf8ToAnsi(text);
        }
        // An existing entry keeps its count, and a new one starts at 0, so the increment below
        // makes the first use 1. Three requests for "abc" give one address and a count of 3.
        auto [it, inserted] = m_constants.try_emplace(std::move(text), 0);
        ++it->second;
        return &it->first;
    }

    int ReleaseStringConstant(const void* str) override {
        if (str == nullptr) {
            return asERROR;
        }
        // Finding the text is not enough: the address must be that of the key itself. A string
        // that merely has equal content, or a constant from the other factory, is refused without
        // touching the count.
        auto it = m_constants.find(*static_cast<const std::string*>(str));
        if (it == m_constants.end() || &it->first != str) {
            return asERROR;
        }
        // At zero the key is destroyed, so the pointer passed in is dead afterwards and must not
        // be read again.
        if (--it->second == 0) {
            m_constants.erase(it);
        }
        return asSUCCESS;
    }

    int GetRawStringData(const void* str, char* data, asUINT* length) const override {
        if (str == nullptr) {
            return asERROR;
        }
        // Either output may be null, so a caller can ask for the length first and then pass a
        // buffer of that size. No terminating zero is written.
        const auto& text = *static_cast<const std::string*>(str);
        if (length != nullptr) {
            *length = static_cast<asUINT>(text.size());
        }
        if (data != nullptr) {
            std::memcpy(data, text.data(), text.size());
        }
        return asSUCCESS;
    }

private:
    bool m_fromUtf8;
    // Node-based: a constant's address stays put while others come and go.
    std::unordered_map<std::string, int> m_constants;
};

// Marks the running script as failed; without an active context it does nothing. It does not
// unwind C++, so the native that calls it still has to return normally.
void SetScriptException(const char* text) {
    if (asIScriptContext* context = asGetActiveContext()) {
        context->SetException(text);
    }
}

void Construct(std::string* self) {
    // The engine supplies raw memory, so the string is built in place; assigning to it would treat
    // garbage as a live object.
    new (self) std::string();
}

void CopyConstruct(const std::string& other, std::string* self) {
    new (self) std::string(other);
}

void Destruct(std::string* self) {
    self->~basic_string();
}

// All members here are registered as asCALL_CDECL_OBJLAST: the script's arguments come first and
// the object last. So `self` is the left operand and `other` the right one.
std::string& Assign(const std::string& other, std::string& self) {
    self = other;
    return self;
}

std::string& AddAssign(const std::string& other, std::string& self) {
    self += other;
    return self;
}

bool Equals(const std::string& other, const std::string& self) {
    return self == other;
}

// Unsigned bytes, a proper prefix first: a lead byte 0x82 sorts after 'z'.
int Compare(const std::string& other, const std::string& self) {
    // The shared length is compared first, then the sizes decide. "ab" against "abc" compares 2
    // equal bytes and gives -1 because 2 is less than 3.
    std::size_t common = self.size() < other.size() ? self.size() : other.size();
    int c = common != 0 ? std::memcmp(self.data(), other.data(), common) : 0;
    if (c != 0) {
        return c < 0 ? -1 : 1;
    }
    if (self.size() == other.size()) {
        return 0;
    }
    return self.size() < other.size() ? -1 : 1;
}

std::string Add(const std::string& other, const std::string& self) {
    return self + other;
}

asUINT Length(const std::string& self) {
    return static_cast<asUINT>(self.size());
}

void Resize(asUINT length, std::string& self) {
    try {
        // Growth fills with zero bytes. A length that cannot be allocated throws, and the
        // exception is caught here because it must not travel through the engine's call; the
        // string then keeps its old content.
        self.resize(length);
    } catch (const std::exception&) {
        SetScriptException("Out of memory");
    }
}

// The script sees a reference; none is handed out past the end.
std::uint8_t* CharAt(asUINT index, std::string& self) {
    // Length 3 allows indices 0 to 2. The index is unsigned, so a script's -1 arrives as
    // 4294967295 and is refused too.
    if (index >= self.size()) {
        SetScriptException("Out of range");
        return nullptr;
    }
    return reinterpret_cast<std::uint8_t*>(&self[index]);
}

// T selects the ScriptNumberText overload, so assigning true stores "true" and not "1".
template <class T>
std::string& AssignNumber(T value, std::string& self) {
    self = ScriptNumberText(value);
    return self;
}

template <class T>
std::string& AddAssignNumber(T value, std::string& self) {
    self += ScriptNumberText(value);
    return self;
}

template <class T>
std::string AddNumber(T value, const std::string& self) {
    return self + ScriptNumberText(value);
}

// Serves opAdd_r, where the number stands on the left: 5 + "a" gives "5a", while AddNumber gives
// "a5" for "a" + 5.
template <class T>
std::string AddNumberReversed(T value, const std::string& self) {
    return ScriptNumberText(value) + self;
}

// Registers the four operators for one number type. `type` must name the script type that matches
// T, since the engine passes the argument as declared and cannot check it against the C++
// function. The first failure stops the chain and is returned.
template <class T>
int RegisterNumberMembers(asIScriptEngine* engine, const std::string& type) {
    const std::string assign = "string &opAssign(" + type + ")";
    const std::string addAssign = "string &opAddAssign(" + type + ")";
    const std::string add = "string opAdd(" + type + ") const";
    const std::string addReversed = "string opAdd_r(" + type + ") const";
    int r = engine->RegisterObjectMethod("string", assign.c_str(), asFUNCTION(AssignNumber<T>),
                                         asCALL_CDECL_OBJLAST);
    if (r >= 0) {
        r = engine->RegisterObjectMethod("string", addAssign.c_str(),
                                         asFUNCTION(AddAssignNumber<T>), asCALL_CDECL_OBJLAST);
    }
    if (r >= 0) {
        r = engine->RegisterObjectMethod("string", add.c_str(), asFUNCTION(AddNumber<T>),
                                         asCALL_CDECL_OBJLAST);
    }
    if (r >= 0) {
        r = engine->RegisterObjectMethod("string", addReversed.c_str(),
                                         asFUNCTION(AddNumberReversed<T>), asCALL_CDECL_OBJLAST);
    }
    return r;
}

struct Member {
    const char* declaration;
    asSFuncPtr function;
};

} // namespace

asIStringFactory* ScriptStringFactory() {
    // Never destroyed: an engine released during exit may still give its constants back.
    static auto* factory = new CScriptStringFactory(false);
    return factory;
}

asIStringFactory* ScriptStringFactoryUTF8() {
    // A separate object from the other factory, because the conversion flag is fixed per object. A
    // constant must go back to the factory that issued it.
    static auto* factory = new CScriptStringFactory(true);
    return factory;
}

std::string ScriptNumberText(double value) {
    char text[32];
    // 17 significant digits let a double be read back exactly. The longest result, such as
    // -1.7976931348623157e+308, is 24 characters, so 32 bytes leave room for the terminator. 1.0
    // prints as "1".
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string ScriptNumberText(int value) {
    return std::to_string(value);
}

std::string ScriptNumberText(unsigned int value) {
    return std::to_string(value);
}

std::string ScriptNumberText(bool value) {
    return value ? "true" : "false";
}

int RegisterScriptString(asIScriptEngine* engine) {
    // The type has to exist before anything below can name it. The traits describe std::string to
    // the engine, which needs them to pass and return the value correctly in native calls.
    int r = engine->RegisterObjectType("string", sizeof(std::string),
                                       asOBJ_VALUE | asGetTypeTraits<std::string>());
    if (r < 0) {
        return r;
    }
    // The property is read once, here, so it must be set on the engine before this call; a later
    // change does not switch the factory.
    asIStringFactory* factory = engine->GetEngineProperty(asEP_SCRIPT_SCANNER) == 0
                                    ? ScriptStringFactory()
                                    : ScriptStringFactoryUTF8();
    r = engine->RegisterStringFactory("string", factory);
    if (r < 0) {
        return r;
    }
    r = engine->RegisterObjectBehaviour("string", asBEHAVE_CONSTRUCT, "void f()",
                                        asFUNCTION(Construct), asCALL_CDECL_OBJLAST);
    if (r >= 0) {
        r = engine->RegisterObjectBehaviour("string", asBEHAVE_CONSTRUCT,
                                            "void f(const string &in)", asFUNCTION(CopyConstruct),
                                            asCALL_CDECL_OBJLAST);
    }
    if (r >= 0) {
        r = engine->RegisterObjectBehaviour("string", asBEHAVE_DESTRUCT, "void f()",
                                            asFUNCTION(Destruct), asCALL_CDECL_OBJLAST);
    }
    // Both opIndex forms share CharAt; only the declaration makes the second one read-only for the
    // script.
    const Member kMembers[] = {
        {"string &opAssign(const string &in)", asFUNCTION(Assign)},
        {"string &opAddAssign(const string &in)", asFUNCTION(AddAssign)},
        {"bool opEquals(const string &in) const", asFUNCTION(Equals)},
        {"int opCmp(const string &in) const", asFUNCTION(Compare)},
        {"string opAdd(const string &in) const", asFUNCTION(Add)},
        {"uint length() const", asFUNCTION(Length)},
        {"void resize(uint)", asFUNCTION(Resize)},
        {"uint8 &opIndex(uint)", asFUNCTION(CharAt)},
        {"const uint8 &opIndex(uint) const", asFUNCTION(CharAt)},
    };
    // The check at the top of the loop also catches a failure left over from the behaviours above.
    // A failure of the last member is caught by the tests after the loop.
    for (const Member& m : kMembers) {
        if (r < 0) {
            return r;
        }
        r = engine->RegisterObjectMethod("string", m.declaration, m.function, asCALL_CDECL_OBJLAST);
    }
    if (r >= 0) {
        r = RegisterNumberMembers<double>(engine, "double");
    }
    if (r >= 0) {
        r = RegisterNumberMembers<int>(engine, "int");
    }
    if (r >= 0) {
        r = RegisterNumberMembers<unsigned int>(engine, "uint");
    }
    if (r >= 0) {
        r = RegisterNumberMembers<bool>(engine, "bool");
    }
    // Successful registrations return function ids, which may be positive; they are folded into
    // asSUCCESS so that callers get one success value.
    return r < 0 ? r : asSUCCESS;
}
