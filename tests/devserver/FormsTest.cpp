// The forms many operations share, held to one rule each in every operation of the protocol table
// that sends them: a list's page ("timeFlg" and "offset") and the user a list or a centre record
// is about ("otherUId").
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "LocalServer.h"
#include "devserver/seed/DemoAccount.h"
#include "protocol/Requests.h"

namespace devserver_test {
namespace {

template <class Form>
constexpr bool holdsPage() {
    return std::is_same_v<Form, protocol::Page> || requires(Form form) {
        form.page;
    };
}
template <class Form>
constexpr bool namesOtherUser() {
    return requires(Form form) {
        form.otherUId;
    };
}

// An operation of the table and its form's fields at their defaults.
struct Sender {
    const protocol::Operation* entry;
    core::Json fields;
};

// The operations whose form passes `Test`, in the table's order.
template <template <class> class Test, std::size_t... Index>
std::vector<Sender> sendersOf(std::index_sequence<Index...>) {
    std::vector<Sender> senders;
    (
        [&] {
            using Form = protocol::Request<*protocol::kOperations[Index]>;
            if constexpr (Test<Form>::value) {
                senders.push_back({protocol::kOperations[Index], protocol::formFields(Form{})});
            }
        }(),
        ...);
    return senders;
}
template <class Form>
struct HoldsPage : std::bool_constant<holdsPage<Form>()> {};
template <class Form>
struct NamesOtherUser : std::bool_constant<namesOtherUser<Form>()> {};

class SharedForms : public LocalServer {
  protected:
    SharedForms() {
        const auto demo = signIn(devserver::demo::kPhone, devserver::demo::kPassword);
        userId_ = demo["userId"].get<std::string>();
        code_ = demo["accessCode"];
        auto db = openData();
        const auto first = [&](const std::string& table) {
            auto rows = db.executeQuery(std::string("select id from ") + table + " limit 1", {});
            return rows.next() ? std::to_string(rows.integer("id")) : std::string();
        };
        // What the operations' own fields name: a post, a video, a skill category, a keyword.
        known_ = {{"artId", first("articles")},
                  {"vId", first("videos")},
                  {"vIsuId", first("skill_tags")},
                  {"sechKeyword", "螺纹"}};
        other_ = first("users where id != " + userId_);
    }

    // The operation's form as the app fills it (its own fields naming what there is), then
    // `change` applied, and the reply's code.
    int send(const Sender& sender, const std::function<void(Fields&)>& change) {
        Fields fields;
        for (const auto& [name, value] : sender.fields.items()) {
            fields[name] = value.is_string() ? value.get<std::string>() : value.dump();
        }
        for (const auto& [name, value] : known_) {
            if (fields.count(name)) {
                fields[name] = value;
            }
        }
        if (fields.count("timeFlg")) {
            fields["timeFlg"] = kTimeFlag;
        }
        change(fields);
        fields["type"] = std::to_string(sender.entry->type);
        fields["access_code"] = code_;
        const auto reply = post(std::string(sender.entry->script), fields);
        return reply.is_object() ? reply.value("code", 0) : 0;
    }

    std::string userId_;
    std::string code_;
    std::string other_;
    Fields known_;
};

// Every list answers a page by the one rule: "timeFlg" as the app writes it, a moment of the
// calendar however far from the server's clock, "offset" a page from 0 to 1,000,000; anything
// else, missing included, is refused alike.
TEST_F(SharedForms, EveryListReadsItsPageByOneRule) {
    const auto lists =
        sendersOf<HoldsPage>(std::make_index_sequence<protocol::kOperations.size()>());
    ASSERT_GE(lists.size(), 19u);
    const struct {
        const char* what;
        std::optional<std::string> timeFlg;
        std::optional<std::string> offset;
        int code;
    } cases[] = {
        {"a first page", kTimeFlag, "0", 200},
        {"the last page", kTimeFlag, "1000000", 200},
        {"no offset", kTimeFlag, std::nullopt, 500},
        {"an offset not a number", kTimeFlag, "first", 500},
        {"an offset not whole", kTimeFlag, "1.5", 500},
        {"an offset below 0", kTimeFlag, "-1", 500},
        {"an offset past the last page", kTimeFlag, "1000001", 500},
        {"no timeFlg", std::nullopt, "0", 500},
        {"an empty timeFlg", "", "0", 500},
        {"a timeFlg without milliseconds", "2030-01-01 00:00:00", "0", 500},
        {"a timeFlg that is no date", "2030-13-01 00:00:00:000", "0", 500},
        {"a timeFlg of 31 February", "2030-02-31 00:00:00:000", "0", 500},
        {"a timeFlg of a negative hour", "2030-01-01 -1:00:00:000", "0", 500},
        {"a timeFlg hours behind the server's clock", "2000-01-01 00:00:00:000", "0", 200},
    };
    for (const auto& list : lists) {
        for (const auto& c : cases) {
            const int code = send(list, [&](Fields& fields) {
                const auto set = [&](const char* name, const std::optional<std::string>& value) {
                    if (value) {
                        fields[name] = *value;
                    } else {
                        fields.erase(name);
                    }
                };
                set("timeFlg", c.timeFlg);
                set("offset", c.offset);
            });
            EXPECT_EQ(code, c.code)
                << list.entry->script << " type " << list.entry->type << ", " << c.what;
        }
    }
}

// "otherUId" names the user a list or a centre record is about: absent or empty, the caller;
// otherwise a user there is, or the request is refused, in every operation alike.
TEST_F(SharedForms, EveryOperationReadsOtherUIdByOneRule) {
    const auto senders =
        sendersOf<NamesOtherUser>(std::make_index_sequence<protocol::kOperations.size()>());
    ASSERT_GE(senders.size(), 7u);
    ASSERT_FALSE(other_.empty());
    const struct {
        const char* what;
        std::optional<std::string> otherUId;
        int code;
    } cases[] = {
        {"no otherUId", std::nullopt, 200}, {"an empty otherUId", "", 200},
        {"the caller", userId_, 200},       {"another user", other_, 200},
        {"nobody's id", "99999999", 500},   {"an id of 0", "0", 500},
        {"no id at all", "someone", 500},
    };
    for (const auto& sender : senders) {
        for (const auto& c : cases) {
            const int code = send(sender, [&](Fields& fields) {
                if (c.otherUId) {
                    fields["otherUId"] = *c.otherUId;
                }
            });
            EXPECT_EQ(code, c.code)
                << sender.entry->script << " type " << sender.entry->type << ", " << c.what;
        }
    }
}

}  // namespace
}  // namespace devserver_test
