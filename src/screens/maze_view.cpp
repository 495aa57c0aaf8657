// The maze view: the squares ahead of the party, far to near, each drawn
// from the pieces the tables give for its place (maze_pieces.cpp).
#include "maze.h"

// Draws one frame of the view into a scene, which bundles the level, the viewing position, the
// source boards and the target surface. The background goes first, then each entry of
// gfx_maze_squares in table order, so later blits cover earlier ones. For each entry the tile is
// looked up relative to the viewer, and its kind selects wall, door or pit pieces. gfx_render_maze
// fills a scene from the party's state, while gfx_render_maze_scene accepts one from a caller.
bool gfx_door_faces(const map_door *door, character_facing facing) {
    if (door == NULL) {
        return false;
    }
    bool along_y = door->orientation == CFACING_NORTH || door->orientation == CFACING_SOUTH;
    bool along_x = door->orientation == CFACING_EAST || door->orientation == CFACING_WEST;
    switch (facing) {
    case CFACING_NORTH:
    case CFACING_SOUTH:
        return along_y;
    case CFACING_EAST:
    case CFACING_WEST:
        return along_x;
    default:
        return false;
    }
}

bool draw_door(const map_door *door) {
    return gfx_door_faces(door, team.position.facing);
}

static void draw_piece(const gfx_maze_scene &scene, const gfx_piece &piece) {
    gfx_blit(scene.boards[piece.board], piece.x, piece.y, piece.w, piece.h, scene.target,
             piece.target_x, piece.target_y);
}

static void draw_pieces(const gfx_maze_scene &scene, const gfx_piece *pieces) {
    // A piece of width 0 ends the list, so each table passed here must close with one or the loop
    // runs past it.
    for (; pieces->w != 0; pieces++) {
        draw_piece(scene, *pieces);
    }
}

static void draw_panel(const gfx_maze_scene &scene, const gfx_maze_square &square,
                       door_stage stage) {
    // The stage indexes gfx_panel_table below, so a value outside DOOR_CLOSED to DOOR_BROKEN draws
    // no panel instead of reading beyond the table.
    if (square.panel_rows == PANEL_NONE || stage < DOOR_CLOSED || stage > DOOR_BROKEN) {
        return;
    }
    const gfx_panel_row &rows = gfx_panel_table[stage][square.panel_rows];
    if (rows.h == 0) {
        return;
    }
    gfx_blit(scene.boards[BOARD_DOORS], square.panel_x, rows.y, square.panel_w, rows.h,
             scene.target, square.panel_target_x, rows.target_y);
}

// The button of the door straight ahead, when its first one is shown.
static void draw_button(const gfx_maze_scene &scene, const map_door *door) {
    const map_button *button = map_door_button(door);
    if (button != NULL && button->visible) {
        draw_piece(scene, gfx_button_piece);
    }
}

static bool is_front_square(const gfx_maze_square &square) {
    return square.l == 0 && square.d == 1;
}

// A square whose kind needs a record and that has none blocks like a
// wall (the movement rules), and is drawn as what it blocks like.
static map_element drawn_kind(map_element tile, const void *element) {
    const map_element_form *form = map_form_of(tile);
    if (form != NULL && form->needs_record && element == NULL) {
        return MAP_WALL;
    }
    return tile;
}

static void draw_square(const gfx_maze_scene &scene, const gfx_maze_square &square) {
    map_element tile;
    void *element;
    // Depth is negated for the lookup: the front square, with l 0 and d 1, is asked for at (0,
    // -1), and (0, 0) further down is the viewer's own square.
    map_get_tile_seen(scene.level, scene.from, square.l, -square.d, &tile, &element);
    // From here on a kind whose form needs a record has a non-NULL element, which the casts below
    // depend on.
    tile = drawn_kind(tile, element);

    if (square.walls &&
        (tile == MAP_WALL || (tile == MAP_MAGICAL_WALL && ((map_wall *)element)->visible))) {
        draw_pieces(scene, square.wall);
        if (is_front_square(square)) {
            map_element own;
            void *own_element;
            map_get_tile_seen(scene.level, scene.from, 0, 0, &own, &own_element);
            // A viewer standing in a doorway with a wall straight ahead gets the doorway piece,
            // drawn after the wall so that it lies on top.
            if (own == MAP_DOOR) {
                draw_piece(scene, gfx_doorway_piece);
            }
        }
    }
    if (tile == MAP_DOOR && square.doors != DOORS_NEVER) {
        const map_door *door = (const map_door *)element;
        // Without DOORS_ALWAYS a door shows only along its own axis: one oriented north is drawn
        // for a viewer facing north or south, not east or west.
        if (square.doors == DOORS_ALWAYS || gfx_door_faces(door, scene.from.facing)) {
            draw_pieces(scene, square.frame);
            draw_panel(scene, square, door->stage);
            if (is_front_square(square)) {
                draw_button(scene, door);
            }
        }
    }
    if (tile == MAP_PIT && square.pits) {
        draw_piece(scene, square.pit);
    }
}

void gfx_maze_boards(bool alternate, SDL_Surface *boards[BOARD_DOORS + 1]) {
    boards[BOARD_BACKGROUND] = gfx_get_resource_buffer(alternate ? RSC_BOARD1A : RSC_BOARD2A);
    boards[BOARD_WALLS] = gfx_get_resource_buffer(alternate ? RSC_BOARD1B : RSC_BOARD2B);
    boards[BOARD_DOORS] = gfx_get_resource_buffer(RSC_BOARD1C);
}

void gfx_render_maze_scene(const gfx_maze_scene *scene) {
    draw_piece(*scene, gfx_background_piece);
    for (const gfx_maze_square &square : gfx_maze_squares) {
        draw_square(*scene, square);
    }
}

void gfx_render_maze() {
    // The boards start out NULL and must be filled before the scene is rendered.
    gfx_maze_scene scene = {team.map, team.position, {}, screen};
    gfx_maze_boards(draw_alternate, scene.boards);
    gfx_render_maze_scene(&scene);
}
