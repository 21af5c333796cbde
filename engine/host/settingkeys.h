#pragma once

#include "engine/host/settings.h"

#include <QLatin1String>

namespace pantilo {

// One key of the settings store with the value a read yields while the key is absent.
struct SettingKey {
    QLatin1String name;
    QLatin1String defaultValue;
};

// Every key the program keeps, with its default. The output folder's default is computed
// at the moment it is read (the desktop folder, see defaultOutputFolder), so its entry
// here has none; a read of "Snapshot" for the sample list passes the text "False".
namespace SettingKeys {
inline constexpr SettingKey Rows{QLatin1String("txtRows"), QLatin1String("2")};
inline constexpr SettingKey Columns{QLatin1String("txtCols"), QLatin1String("3")};
inline constexpr SettingKey OutputFolder{QLatin1String("Text3"), QLatin1String("")};
inline constexpr SettingKey Quality{QLatin1String("Text4"), QLatin1String("85")};
inline constexpr SettingKey SaveAsBmp{QLatin1String("Option1"), QLatin1String("1")};
inline constexpr SettingKey SaveAsJpg{QLatin1String("Option2"), QLatin1String("0")};
// "1" when "Save as PNG" is chosen; it counts only while neither BMP nor JPG is stored as
// chosen, so a store last written by a program without PNG keeps its choice.
inline constexpr SettingKey SaveAsPng{QLatin1String("Option3"), QLatin1String("0")};
inline constexpr SettingKey LastFolder{QLatin1String("LastFolder"), QLatin1String("")};
inline constexpr SettingKey Extension{QLatin1String("Extension"), QLatin1String("jpg")};
inline constexpr SettingKey Snapshot{QLatin1String("Snapshot"), QLatin1String("")};
// "1" when the grid is given by a piece size (the two grid fields then show the width and
// height kept below); rows and columns keep their own keys meanwhile.
inline constexpr SettingKey CutByPieceSize{QLatin1String("PieceSizeOption"), QLatin1String("0")};
inline constexpr SettingKey PieceWidth{QLatin1String("PieceWidth"), QLatin1String("1024")};
inline constexpr SettingKey PieceHeight{QLatin1String("PieceHeight"), QLatin1String("1024")};
// The pixels every piece reaches into its neighbours.
inline constexpr SettingKey Overlap{QLatin1String("Overlap"), QLatin1String("0")};
// "1" when JPEG pieces of JPEG pictures are cut from their compressed blocks.
inline constexpr SettingKey LosslessJpeg{QLatin1String("LosslessJpeg"), QLatin1String("0")};
// The grid preview window's size as "<width>x<height>"; empty for its default size.
inline constexpr SettingKey PreviewSize{QLatin1String("PreviewSize"), QLatin1String("")};

inline constexpr SettingKey all[] = {Rows,       Columns,     OutputFolder, Quality,
                                     SaveAsBmp,  SaveAsJpg,   SaveAsPng,    LastFolder,
                                     Extension,  Snapshot,    PreviewSize,  CutByPieceSize,
                                     PieceWidth, PieceHeight, Overlap,      LosslessJpeg};
} // namespace SettingKeys

// The key's stored value, or its default while it is absent.
inline QString readSetting(const Settings& settings, const SettingKey& key)
{
    return settings.value(key.name, key.defaultValue);
}

} // namespace pantilo
