// The singleton bases, the scene loader of the start scene, and the callback lists.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "game/MyCallbackList.h"
#include "game/MyManager.h"
#include "game/MySceneLoader.h"
#include "game/Singleton.h"
#include "stage/MyCube.h"

using game_test::LogLines;

namespace {
// Each test has its own types: the bases keep their state per type for the life of the process.
struct LookedUp : Singleton<LookedUp> {};
struct Created : MySingleton<Created> {};
struct Duplicated : MySingleton<Duplicated> {};
struct Quitting : MySingleton<Quitting> {};
} // namespace

TEST(Singleton, FindsTheScenesComponentAndLogsWhenThereIsNone) {
    tv::Engine engine;
    LogLines errors(tv::LogLevel::Error);
    // No scene has been loaded yet, so the search finds nothing. This base then logs an error and
    // returns null, whereas MySingleton creates a holder of its own.
    EXPECT_EQ(Singleton<MyCube>::Instance(), nullptr);
    EXPECT_TRUE(errors.has("An instance of MyCube is needed in the scene, but there is none."));

    // The builder runs on each load of the scene, so loading it twice makes two different
    // components in turn.
    engine.registerScene("A", [] { tv::GameObject::create("Holder").addComponent<LookedUp>(); });
    engine.loadSceneNow("A");
    LookedUp* first = LookedUp::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(LookedUp::Instance(), first);
    EXPECT_EQ(tv::scene::findObjectsOfType<LookedUp>().size(), 1u); // nothing created

    // Its scene unloaded, the next access searches again.
    engine.loadSceneNow("A");
    // The frame lets the unload finish. The result is compared with a fresh search and not with
    // the first pointer, because a new component may land at the same address as the old one.
    engine.frame(0.016f, {});
    LookedUp* second = LookedUp::Instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, tv::scene::findObjectOfType<LookedUp>());
}

TEST(MySingleton, CreatesOneHolderThatSurvivesSceneLoads) {
    tv::Engine engine;
    engine.registerScene("Empty", [] {});
    engine.loadSceneNow("Empty");
    // Capturing starts after the scene is loaded, so the single line counted below comes from
    // creating the holder.
    LogLines info(tv::LogLevel::Info);
    Created* created = Created::Instance();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->gameObject().name(), "(singleton) " + singleton_detail::typeName<Created>());
    ASSERT_EQ(info.lines.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(info.lines[0].rfind("[Singleton] An instance of ", 0), 0u);
    EXPECT_NE(info.lines[0].find(" is needed in the scene, so '(singleton) "), std::string::npos);

    engine.loadSceneNow("Empty");
    engine.frame(0.016f, {});
    EXPECT_EQ(Created::Instance(), created);
    // Still one line: neither the scene load nor the later access created a second holder.
    EXPECT_EQ(info.lines.size(), 1u);

    // MyManager's holder is named after it.
    MyManager* manager = MyManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->gameObject().name(), "(singleton) MyManager");
    EXPECT_EQ(manager->myGlobalVar, "whatever");
    EXPECT_FALSE(manager->mySceneIsLoaded);
}

TEST(MySingleton, UsesAnExistingComponentAndRefusesDuplicates) {
    tv::Engine engine;
    // The order of creation matters, as the component on the object made first is the one expected
    // back.
    engine.registerScene("Two", [] {
        tv::GameObject::create("First").addComponent<Duplicated>();
        tv::GameObject::create("Second").addComponent<Duplicated>();
    });
    engine.loadSceneNow("Two");
    LogLines errors(tv::LogLevel::Error);
    Duplicated* d = Duplicated::Instance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->gameObject().name(), "First");
    EXPECT_TRUE(
        errors.has("[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                   "Reopening the scene might fix it."));
    // Duplicates are reported but not removed by the access: both components are still there.
    EXPECT_EQ(tv::scene::findObjectsOfType<Duplicated>().size(), 2u);
}

TEST(MySingleton, ReturnsNothingOnceItsHolderIsDestroyed) {
    tv::Engine engine;
    engine.registerScene("Empty", [] {});
    engine.loadSceneNow("Empty");
    Quitting* q = Quitting::Instance();
    ASSERT_NE(q, nullptr);
    // Destroying only marks the object, so a frame has to pass before the holder is really gone.
    tv::GameObject::destroy(&q->gameObject());
    engine.frame(0.016f, {});

    LogLines warnings(tv::LogLevel::Warning);
    // Two accesses must give two identical warnings, so the refusal is lasting and is logged each
    // time instead of once.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Quitting::Instance(), nullptr);
    const std::string warning =
        "[Singleton] Instance '" + singleton_detail::typeName<Quitting>() +
        "' already destroyed on application quit. Won't create again - returning null.";
    EXPECT_EQ(warnings.lines, (std::vector<std::string>{warning, warning}));
    EXPECT_TRUE(tv::scene::findObjectsOfType<Quitting>(true).empty());
}

TEST(MySceneLoader, StartSceneLoadsTheMainSceneInTheNextFrame) {
    tv::Engine engine;
    // Set inside the scene's builder, so it turns true at the moment MainScene is built and not
    // when the load is asked for.
    bool built = false;
    engine.registerScene("Start", [] { tv::GameObject::create("Loader").addComponent<MySceneLoader>(); });
    engine.registerScene("MainScene", [&] { built = true; });
    engine.loadSceneNow("Start");
    engine.frame(0.016f, {});
    // After the first frame the load has only been requested. The second frame carries it out.
    EXPECT_FALSE(built);
    engine.frame(0.016f, {});
    EXPECT_TRUE(built);
    EXPECT_EQ(tv::scene::activeSceneName(), "MainScene");
}

TEST(CallbackList, CallsHandlersInOrderAndAnswersWithTheLast) {
    MyCallbackList<int> list;
    std::vector<int> calls;
    EXPECT_TRUE(list.empty());
    list.invoke(1); // an empty list does nothing
    // The factors differ so that the results show both who was called and in what order: 2 must
    // give 20, then 200. The two ways of adding and the two ways of calling must behave alike.
    list.add([&](int v) { calls.push_back(v * 10); });
    list += [&](int v) { calls.push_back(v * 100); };
    list(2);
    EXPECT_EQ(calls, (std::vector<int>{20, 200}));

    MyAnswerCallbackList<> answers;
    // With no handlers there is no last answer, and the result is false.
    EXPECT_FALSE(answers.invoke());
    answers.add([] { return true; });
    answers.add([] { return false; });
    // True then false gives false, so one true answer is not enough. With another true added the
    // result is true although a false is still in the list, so the answers are not combined with
    // "and" either.
    EXPECT_FALSE(answers.invoke());
    answers.add([] { return true; });
    EXPECT_TRUE(answers());
    EXPECT_EQ(answers.size(), 3u);
}
