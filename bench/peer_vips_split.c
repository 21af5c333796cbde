/* The libvips side of bench/run.sh: loads the picture once and saves every cell of a
 * rows x columns grid, row by row, at quality 85 (JPEG) or as BMP. Thread count from
 * VIPS_CONCURRENCY. Built by run.sh against libvips-dev; not part of the program.
 *
 *   vips_split <input> <rows> <columns> <jpg|bmp> <output folder>
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vips/vips.h>

int main(int argc, char** argv)
{
    if (argc != 6 || VIPS_INIT(argv[0]))
        return 2;
    VipsImage* in = vips_image_new_from_file(argv[1], NULL);
    if (!in)
        vips_error_exit(NULL);
    const int rows = atoi(argv[2]), columns = atoi(argv[3]);
    const int jpeg = strcmp(argv[4], "jpg") == 0;
    const int width = vips_image_get_width(in) / columns;
    const int height = vips_image_get_height(in) / rows;
    for (int index = 0; index < rows * columns; ++index) {
        VipsImage* cell;
        if (vips_crop(in, &cell, (index % columns) * width, (index / columns) * height, width,
                      height, NULL))
            vips_error_exit(NULL);
        char path[4096];
        snprintf(path, sizeof path, "%s/vips_%04d.%s", argv[5], index + 1, argv[4]);
        const int failed = jpeg ? vips_jpegsave(cell, path, "Q", 85, NULL)
                                : vips_magicksave(cell, path, "format", "BMP", NULL);
        g_object_unref(cell);
        if (failed)
            vips_error_exit(NULL);
    }
    g_object_unref(in);
    vips_shutdown();
    return 0;
}
