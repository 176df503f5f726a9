/*
 * Builds one shared Slate style set holding the toolbar icon in two sizes and lists it in Slate's
 * registry between Initialize and Shutdown.
 */
#include "EditorUI/OrvaneAIStyle.h"

#include "Brushes/SlateImageBrush.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"

TSharedPtr<FSlateStyleSet> FOrvaneAIStyle::StyleInstance;
const TCHAR* const FOrvaneAIStyle::ToolbarIconName = TEXT("OrvaneAI.ToolbarIcon");

FName FOrvaneAIStyle::GetStyleSetName()
{
	static const FName StyleSetName(TEXT("OrvaneAIStyle"));
	return StyleSetName;
}

void FOrvaneAIStyle::Initialize()
{
	if (StyleInstance.IsValid()) { return; }
	StyleInstance = MakeShared<FSlateStyleSet>(GetStyleSetName());

	// Without the plugin entry the root stays unset: the icons are not found, everything else still works.
	if (const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI")))
	{
		StyleInstance->SetContentRoot(FPaths::Combine(Plugin->GetBaseDir(), TEXT("Resources")));
	}
	StyleInstance->SetCoreContentRoot(FPaths::Combine(FPaths::EngineContentDir(), TEXT("Slate")));

	// RootToContentDir resolves against the content root, so the root has to be set before this
	// line. The style set takes ownership of the brushes made with new.
	StyleInstance->Set(ToolbarIconName, new FSlateImageBrush(StyleInstance->RootToContentDir(TEXT("ToolbarIcon40"), TEXT(".png")), FVector2D(40.0, 40.0)));
	StyleInstance->Set(TEXT("OrvaneAI.ToolbarIcon.Small"), new FSlateImageBrush(StyleInstance->RootToContentDir(TEXT("ToolbarIcon20"), TEXT(".png")), FVector2D(20.0, 20.0)));

	FSlateStyleRegistry::RegisterSlateStyle(*StyleInstance);
}

void FOrvaneAIStyle::Shutdown()
{
	if (!StyleInstance.IsValid()) { return; }
	// The registry keeps a plain pointer to the set, so it must forget the set before Reset can
	// destroy it.
	FSlateStyleRegistry::UnRegisterSlateStyle(*StyleInstance);
	StyleInstance.Reset();
}

const ISlateStyle& FOrvaneAIStyle::Get()
{
	// Stops at once when called before Initialize or after Shutdown.
	check(StyleInstance.IsValid());
	return *StyleInstance;
}
