// Widget declarations: SNew / SAssignNew and the argument macros. A declaration makes the widget (owned by a
// shared reference, so shared-pointer bindings work inside Construct), applies the common arguments, then calls
// the widget's Construct with its arguments and any required arguments given to SNew.
#pragma once

#include <functional>
#include <tuple>
#include "CoreMinimal.h"
#include "Widgets/SWidget.h"
#include "Layout/Children.h"
#include "Styling/ISlateStyle.h"

// Turns a declaration expression into a constructed widget. SNew pairs a TDecl, holding the type
// name and required arguments, with an FArguments object that chained setters fill; the `<<=`
// between them then creates the widget and passes it both. The argument macros generate fields
// with a leading underscore and setters that return the arguments object, which keeps the chain
// going. This base template supplies the setters for the arguments common to all widgets.
template <typename WidgetType>
struct TSlateBaseNamedArgs : public FSlateBaseNamedArgs
{
	// FArguments is still incomplete when this base is instantiated, so it can only be named here;
	// member bodies such as Me() compile later, on use.
	typedef typename WidgetType::FArguments WidgetArgsType;
	// The downcast holds only because FArguments derives from this base. Returning the derived
	// type lets a widget's own setters follow a common one in the chain.
	WidgetArgsType& Me() { return static_cast<WidgetArgsType&>(*this); }

	WidgetArgsType& ToolTipText(const TAttribute<FText>& In) { _ToolTipText = In; return Me(); }
	WidgetArgsType& Visibility(const TAttribute<EVisibility>& In) { _Visibility = In; return Me(); }
	WidgetArgsType& IsEnabled(const TAttribute<bool>& In) { _IsEnabled = In; return Me(); }
	WidgetArgsType& Tag(FName In) { _Tag = In; return Me(); }
	template <typename F> WidgetArgsType& ToolTipText_Lambda(F&& Func) { _ToolTipText = TAttribute<FText>::CreateLambda(Forward<F>(Func)); return Me(); }
	template <typename F> WidgetArgsType& Visibility_Lambda(F&& Func) { _Visibility = TAttribute<EVisibility>::CreateLambda(Forward<F>(Func)); return Me(); }
	template <typename F> WidgetArgsType& IsEnabled_Lambda(F&& Func) { _IsEnabled = TAttribute<bool>::CreateLambda(Forward<F>(Func)); return Me(); }
	template <typename UserClass, typename M> WidgetArgsType& Visibility(UserClass* Object, M Method) { _Visibility = TAttribute<EVisibility>::CreateSP(Object, Method); return Me(); }
	template <typename UserClass, typename M> WidgetArgsType& IsEnabled(UserClass* Object, M Method) { _IsEnabled = TAttribute<bool>::CreateSP(Object, Method); return Me(); }
	template <typename UserClass, typename M> WidgetArgsType& ToolTipText(UserClass* Object, M Method) { _ToolTipText = TAttribute<FText>::CreateSP(Object, Method); return Me(); }
};

// Stops after `FArguments()` so that the text following the macro becomes the constructor's
// initialiser list and body, as in `SLATE_BEGIN_ARGS(SVerticalBox) {}`. It also leaves the class
// in public access.
#define SLATE_BEGIN_ARGS(InWidgetType) \
	public: \
	struct FArguments : public TSlateBaseNamedArgs<InWidgetType> \
	{ \
		typedef FArguments WidgetArgsType; \
		typedef InWidgetType WidgetType; \
		WidgetArgsType& Me() { return *this; } \
		FArguments()

#define SLATE_END_ARGS() \
	};

// The `{}` value-initialises the field, so an argument left out reads as zero, false or null
// rather than garbage.
#define SLATE_ARGUMENT(ArgType, ArgName) \
	ArgType _##ArgName{}; \
	WidgetArgsType& ArgName(ArgType InArg) { _##ArgName = InArg; return Me(); }

// The field comes last, without a semicolon, so the user can append its default:
// `SLATE_ARGUMENT_DEFAULT(int32, Count) = 3;` declares `_Count` starting at 3.
#define SLATE_ARGUMENT_DEFAULT(ArgType, ArgName) \
	WidgetArgsType& ArgName(ArgType InArg) { _##ArgName = InArg; return Me(); } \
	ArgType _##ArgName

// The binding forms differ in lifetime rules: _Raw takes a bare pointer that must outlive the
// attribute, while the form without a suffix uses CreateSP and needs an object owned by a shared
// pointer.
#define SLATE_ATTRIBUTE(AttrType, AttrName) \
	TAttribute<AttrType> _##AttrName; \
	WidgetArgsType& AttrName(const TAttribute<AttrType>& InAttribute) { _##AttrName = InAttribute; return Me(); } \
	template <typename F> WidgetArgsType& AttrName##_Lambda(F&& Func) { _##AttrName = TAttribute<AttrType>::CreateLambda(Forward<F>(Func)); return Me(); } \
	template <typename UserClass, typename M> WidgetArgsType& AttrName##_Raw(UserClass* Object, M Method) { _##AttrName = TAttribute<AttrType>::CreateRaw(Object, Method); return Me(); } \
	template <typename UserClass, typename M> WidgetArgsType& AttrName(UserClass* Object, M Method) { _##AttrName = TAttribute<AttrType>::CreateSP(Object, Method); return Me(); }

// Only the address is kept, so the style record must outlive its use by the widget. It stays null
// when not given, and the lookup overload needs a non-null InSlateStyle.
#define SLATE_STYLE_ARGUMENT(ArgType, ArgName) \
	const ArgType* _##ArgName = nullptr; \
	WidgetArgsType& ArgName(const ArgType* InArg) { _##ArgName = InArg; return Me(); } \
	WidgetArgsType& ArgName(const ISlateStyle* InSlateStyle, const FName& StyleName, const ANSICHAR* Specifier = nullptr) \
	{ _##ArgName = &InSlateStyle->GetWidgetStyle<ArgType>(StyleName, Specifier); return Me(); }

// Vars are extra values bound into the delegate now and handed to the handler after the event's
// own parameters.
#define SLATE_EVENT(DelegateName, EventName) \
	DelegateName _##EventName; \
	WidgetArgsType& EventName(const DelegateName& InDelegate) { _##EventName = InDelegate; return Me(); } \
	template <typename F, typename... VarTypes> WidgetArgsType& EventName##_Lambda(F&& Func, VarTypes... Vars) { _##EventName = DelegateName::CreateLambda(Forward<F>(Func), Vars...); return Me(); } \
	template <typename F, typename... VarTypes> WidgetArgsType& EventName##_Static(F Func, VarTypes... Vars) { _##EventName = DelegateName::CreateStatic(Func, Vars...); return Me(); } \
	template <typename UserClass, typename M, typename... VarTypes> WidgetArgsType& EventName##_Raw(UserClass* Object, M Method, VarTypes... Vars) { _##EventName = DelegateName::CreateRaw(Object, Method, Vars...); return Me(); } \
	template <typename UserClass, typename M, typename... VarTypes> WidgetArgsType& EventName##_UObject(UserClass* Object, M Method, VarTypes... Vars) { _##EventName = DelegateName::CreateUObject(Object, Method, Vars...); return Me(); } \
	template <typename UserClass, typename M, typename... VarTypes> WidgetArgsType& EventName(UserClass* Object, M Method, VarTypes... Vars) { _##EventName = DelegateName::CreateSP(Object, Method, Vars...); return Me(); } \
	template <typename UserClass, typename M, typename... VarTypes> WidgetArgsType& EventName(const TSharedRef<UserClass>& Object, M Method, VarTypes... Vars) { _##EventName = DelegateName::CreateSP(Object, Method, Vars...); return Me(); }

/** The content slot (`[ ... ]`). */
struct FStandInNamedSlot
{
	TSharedPtr<SWidget> Widget;
	// An unset slot gives the shared null widget, so callers need no validity check.
	TSharedRef<SWidget> GetWidget() const { return Widget.IsValid() ? Widget.ToSharedRef() : SNullWidget::NullWidget; }
};

#define SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	FStandInNamedSlot _##SlotName; \
	WidgetArgsType& SlotName(const TSharedRef<SWidget>& InChild) { _##SlotName.Widget = InChild; return Me(); }

// The brackets and the named setter write the same field, so the later of the two wins.
#define SLATE_DEFAULT_SLOT(DeclarationType, SlotName) \
	SLATE_NAMED_SLOT(DeclarationType, SlotName) \
	WidgetArgsType& operator[](const TSharedRef<SWidget>& InChild) { _##SlotName.Widget = InChild; return Me(); }

// Slots keep the order in which they are written. The operator carries no slot name, so a second
// use in the same FArguments would define it twice and fail to compile.
#define SLATE_SLOT_ARGUMENT(SlotType, SlotName) \
	TArray<FStandInSlot> _##SlotName; \
	WidgetArgsType& operator+(const FStandInSlotArguments& InSlot) { _##SlotName.Add(InSlot); return Me(); }

namespace UE::Slate::Private
{
	template <typename WidgetType, typename RequiredArgsTuple>
	class TDecl
	{
	public:
		TDecl(const TCHAR* InType, RequiredArgsTuple&& InRequired) : Type(InType), Required(MoveTemp(InRequired)) {}

		template <typename PointerType>
		TDecl&& Expose(PointerType& OutVariable) &&
		{
			// Holds a reference to the caller's variable, which is written only when `<<=` runs.
			// The std::function hides PointerType, so TDecl keeps one type whatever the variable's
			// type is.
			ExposeTo = [&OutVariable](const TSharedRef<WidgetType>& Widget) { OutVariable = Widget; };
			return MoveTemp(*this);
		}

		// `<<=` binds more loosely than `.`, `+` and `[]`, so InArgs is complete on entry and
		// child widgets declared inside it are built before their parent.
		TSharedRef<WidgetType> operator<<=(const typename WidgetType::FArguments& InArgs) &&
		{
			TSharedRef<WidgetType> Widget = MakeShareable(new WidgetType());
			Widget->StandInSetType(FName(Type));
			// Runs before Construct so that a common value Construct sets itself, such as
			// visibility, wins over the declared one.
			Widget->SWidgetConstruct(InArgs);
			if (ExposeTo)
			{
				ExposeTo(Widget); // before Construct, as the engine does: Construct may read the variable
			}
			// Unpacks the tuple into separate parameters: none gives `Construct(InArgs)`, two give
			// `Construct(InArgs, A, B)`. They arrive as lvalues, so Construct cannot take them by
			// rvalue reference.
			std::apply([&Widget, &InArgs](auto&... RequiredArgs) { Widget->Construct(InArgs, RequiredArgs...); }, Required);
			return Widget;
		}

	private:
		// Borrowed, not copied; the macros pass a string literal, which lasts for the whole
		// program.
		const TCHAR* Type;
		RequiredArgsTuple Required;
		std::function<void(const TSharedRef<WidgetType>&)> ExposeTo;
	};

	// Decay makes the tuple store values instead of references, so Construct sees copies or
	// moved-in objects, not the caller's variables.
	template <typename WidgetType, typename... RequiredArgTypes>
	TDecl<WidgetType, std::tuple<std::decay_t<RequiredArgTypes>...>> MakeDecl(const TCHAR* InType, RequiredArgTypes&&... RequiredArgs)
	{
		return TDecl<WidgetType, std::tuple<std::decay_t<RequiredArgTypes>...>>(InType, std::make_tuple(Forward<RequiredArgTypes>(RequiredArgs)...));
	}
}

// Ends in `FArguments()` so setters written after the macro apply to the arguments:
// `SNew(SOverlay).Tag(X)` calls Tag before the widget exists. __VA_OPT__ drops the comma when
// there are no required arguments.
#define SNew(WidgetType, ...) \
	::UE::Slate::Private::MakeDecl<WidgetType>(TEXT(#WidgetType) __VA_OPT__(,) __VA_ARGS__) <<= typename WidgetType::FArguments()

#define SAssignNew(ExposeAs, WidgetType, ...) \
	::UE::Slate::Private::MakeDecl<WidgetType>(TEXT(#WidgetType) __VA_OPT__(,) __VA_ARGS__).Expose(ExposeAs) <<= typename WidgetType::FArguments()

// Uses default FArguments; the result is already a finished widget, so declaration setters cannot
// be chained onto it.
template <typename WidgetType, typename... ArgTypes>
TSharedRef<WidgetType> SNewStandIn(ArgTypes&&... Args) { return SNew(WidgetType, Forward<ArgTypes>(Args)...); }
