// TFuture/TPromise over the standard shared state. A TFuture may be dropped without waiting.
#pragma once

#include <chrono>
#include <future>
#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

template <typename T>
class TFuture
{
public:
	TFuture() = default;
	explicit TFuture(std::shared_future<T> InFuture) : Future(MoveTemp(InFuture)) {}
	bool IsValid() const { return Future.valid(); }
	bool IsReady() const { return Future.valid() && Future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
	void Wait() const { if (Future.valid()) { Future.wait(); } }
	/** Waits at most Seconds; true when the value is ready. */
	bool WaitFor(double Seconds) const { return Future.valid() && Future.wait_for(std::chrono::duration<double>(Seconds)) == std::future_status::ready; }
	decltype(auto) Get() const { check(Future.valid()); return Future.get(); }
	T Consume() { T Value = Future.get(); Future = {}; return Value; }
	void Reset() { Future = {}; }
private:
	std::shared_future<T> Future;
};

template <>
class TFuture<void>
{
public:
	TFuture() = default;
	explicit TFuture(std::shared_future<void> InFuture) : Future(MoveTemp(InFuture)) {}
	bool IsValid() const { return Future.valid(); }
	bool IsReady() const { return Future.valid() && Future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
	void Wait() const { if (Future.valid()) { Future.wait(); } }
	bool WaitFor(double Seconds) const { return Future.valid() && Future.wait_for(std::chrono::duration<double>(Seconds)) == std::future_status::ready; }
	void Get() const { check(Future.valid()); Future.get(); }
	void Reset() { Future = {}; }
private:
	std::shared_future<void> Future;
};

template <typename T>
class TPromise
{
public:
	TPromise() : Future(Promise.get_future().share()) {}
	TFuture<T> GetFuture() { return TFuture<T>(Future); }
	template <typename U = T>
	void SetValue(U&& Value) { Promise.set_value(Forward<U>(Value)); }
private:
	std::promise<T> Promise;
	std::shared_future<T> Future;
};

template <>
class TPromise<void>
{
public:
	TPromise() : Future(Promise.get_future().share()) {}
	TFuture<void> GetFuture() { return TFuture<void>(Future); }
	void SetValue() { Promise.set_value(); }
	void EmplaceValue() { Promise.set_value(); }
private:
	std::promise<void> Promise;
	std::shared_future<void> Future;
};
