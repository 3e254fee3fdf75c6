/* The parent's own library named platform: it must not clash with anything of the subproject. */
int parent_platform_answer(void) { return 42; }
